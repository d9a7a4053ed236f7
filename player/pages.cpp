/*
 * Drives the lesson movie's page clip through the Flash control. Reading the marker falls back to
 * -1 on any failure. A new lesson sets up the pager and shows page 1. Each page turn goes to the
 * pager's frame and refreshes the caption line from the movie's caption variable.
 */
#include "player/pages.h"

#include "platform/exceptions.h"
#include "platform/strtoint.h"

namespace player {

namespace {

// T - 1 as the 32-bit arithmetic of the reader gives it (no overflow trap).
int32_t lastPage(int32_t frameCount) {
    // Example: 5 frames give 4, and 0 frames wrap to -1.
    return static_cast<int32_t>(static_cast<uint32_t>(frameCount) - 1u);
}

// A caption that cannot be read leaves the caption line empty.
void showCaption(TShockwaveFlash &flash, platform::TRichEdit &caption) {
    try {
        caption.Clear();
        caption.Add(flash.GetVariable(kCaptionVariable));
    } catch (const platform::EOleException &) {
    }
}

} // namespace

int32_t ReadLessonMarker(TShockwaveFlash &flash) {
    QString marker = QStringLiteral("-1");
    try {
        marker = flash.GetVariable(kMarkerVariable);
    } catch (const platform::EOleException &) {
        marker = QStringLiteral("-1");
    }
    // An empty variable also counts as no lesson, so only a non-empty text reaches StrToInt.
    if (marker.isEmpty())
        marker = QStringLiteral("-1");
    return platform::StrToInt(marker);
}

void ShowFirstPage(TShockwaveFlash &flash, platform::TScrollBar &pager, platform::TRichEdit &caption) {
    flash.TGotoFrame(kPageClip, 1);
    const int32_t frames = platform::StrToInt(flash.TGetProperty(kPageClip, kFrameCountProperty));
    pager.SetMax(lastPage(frames));
    pager.SetMin(1);
    pager.SetPosition(pager.Min());
    pager.setEnabled(true);
    pager.setFocus();
    showCaption(flash, caption);
}

void ShowPagerPage(TShockwaveFlash &flash, const platform::TScrollBar &pager, platform::TRichEdit &caption) {
    flash.TGotoFrame(kPageClip, pager.Position());
    showCaption(flash, caption);
}

bool CaptionLineScrolls(const platform::TRichEdit &caption) {
    return caption.LineCount() >= 2;
}

} // namespace player
