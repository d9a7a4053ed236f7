// The lesson rules of the reader's player, shared by its main window and by swfplay's lesson
// preview: the movie contract's names, reading the marker, making the first page ready, turning a
// page, and when the caption line can be scrolled.
#pragma once

#include "moviehost/tshockwaveflash.h"
#include "platform/ctl_richedit.h"
#include "platform/ctl_scrollbar.h"

#include <QSize>
#include <QString>
#include <cstdint>

namespace player {

inline const QString kMarkerVariable = QStringLiteral("koj1");
inline const QString kPageClip = QStringLiteral("koj2");
inline const QString kCaptionVariable = QStringLiteral("tt");
inline constexpr int kFrameCountProperty = 5;

// The caption line's text before any lesson and after a rejected one, and the rejection's warning.
inline const QString kWelcomeText = QStringLiteral("Tovaly欢迎您！");
inline const QString kNoLessonText = QStringLiteral("不是有效的电子课件！");

// The caption line under the movie: its size and face decide how many lines a caption takes.
inline constexpr QSize kCaptionLineSize{800, 41};
inline constexpr const char *kCaptionLineFace = "宋体";
inline constexpr int kCaptionLinePixelHeight = 13;

// The marker's integer: -1 when "koj1" cannot be read or is empty. A text that is no integer
// raises the platform's conversion error.
int32_t ReadLessonMarker(TShockwaveFlash &flash);

// The first page of a lesson: the page clip to frame 1, the pager to pages 1 to T - 1 at page 1,
// enabled and focused, and the caption line to page 1's caption. A failed frame-count read raises
// EOleException.
void ShowFirstPage(TShockwaveFlash &flash, platform::TScrollBar &pager, platform::TRichEdit &caption);

// The page clip to the pager's position, then the caption line to that page's caption.
void ShowPagerPage(TShockwaveFlash &flash, const platform::TScrollBar &pager, platform::TRichEdit &caption);

// The caption line takes input only while its caption runs to two or more lines.
bool CaptionLineScrolls(const platform::TRichEdit &caption);

} // namespace player
