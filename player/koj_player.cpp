// Lesson opening and page turning: the lesson handlers of the main window.
#include "app/koj.h"

#include "catalog/catalog.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "player/pages.h"
#include "store/store.h"

using platform::EOleException;

// First runs SpeedButton2Click with this button as sender, then opens the selected node's lesson.
void TForm1::SpeedButton10Click(QObject *) {
    SpeedButton2Click(SpeedButton10);

    // OK needs a selected node; without one nothing is opened.
    const std::optional<int> index = TreeView1->selectedAbsoluteIndex();
    if (!index)
        return;
    // With no resource name for the index, nothing is staged, but the movie file is still built.
    if (const std::optional<QString> name = catalog::LessonResourceName(*index))
        store::StageLesson(*name);

    store::LabelCaption<TLabel> label21(Label21);
    // SetMovie loads whatever Label21's caption holds after BuildMovieFile; a missing lesson
    // container rejects the lesson before any movie is loaded.
    if (store::BuildMovieFile(label21, MovieCounter) == store::BuildResult::NoLessonContainer) {
        RejectLesson();
        return;
    }
    ShockwaveFlash1->SetMovie(Label21->Caption());
    store::DiscardMovieFile(label21, MovieCounter);

    const int32_t lesson = player::ReadLessonMarker(*ShockwaveFlash1);
    // Both a -1 marker and an EOleException from ShowFirstPage (an unreadable frame count) end in
    // RejectLesson.
    try {
        if (lesson == -1) {
            RejectLesson();
        } else {
            player::ShowFirstPage(*ShockwaveFlash1, *ScrollBar1, *RichEdit1);
            Shape1->SetPenColor(platform::colors::clYellow);
        }
    } catch (const EOleException &) {
        RejectLesson();
    }
}

// Returns the window to its no-lesson state: the pager is disabled, the warning is shown, and the
// caption line gets the welcome text again.
void TForm1::RejectLesson() {
    ShockwaveFlash1->SetMovie(QStringLiteral("#0#0"));
    ScrollBar1->setEnabled(false);
    platform::ShowBox(platform::BoxKind::Warning, platform::BoxButtons::Ok, platform::Application->Title(),
                      player::kNoLessonText);
    Shape1->SetPenColor(platform::colors::clYellow);
    RichEdit1->Clear();
    RichEdit1->Add(player::kWelcomeText);
}

void TForm1::ScrollBar1Change(QObject *) {
    player::ShowPagerPage(*ShockwaveFlash1, *ScrollBar1, *RichEdit1);
}

void TForm1::RichEdit1Change(QObject *) {
    Panel11->setEnabled(player::CaptionLineScrolls(*RichEdit1));
}
