// Lesson opening and page turning: the lesson handlers of the main window.
#include "app/koj.h"

#include "catalog/catalog.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/strtoint.h"
#include "store/store.h"

using platform::EOleException;
using platform::StrToInt;

namespace {

const QString kWelcome = QStringLiteral("Tovaly欢迎您！");
const QString kNoLesson = QStringLiteral("不是有效的电子课件！");

// T - 1 as the 32-bit arithmetic of the reader gives it (no overflow trap).
int32_t lastPage(int32_t frameCount) { return static_cast<int32_t>(static_cast<uint32_t>(frameCount) - 1u); }

} // namespace

void TForm1::SpeedButton10Click(QObject *)
{
    SpeedButton2Click(SpeedButton10);

    // OK needs a selected node; without one nothing is opened.
    const std::optional<int> index = TreeView1->selectedAbsoluteIndex();
    if (!index)
        return;
    if (const std::optional<QString> name = catalog::LessonResourceName(*index))
        store::StageLesson(*name);

    store::LabelCaption<TLabel> label21(Label21);
    if (store::BuildMovieFile(label21, MovieCounter) == store::BuildResult::NoLessonContainer) {
        RejectLesson();
        return;
    }
    ShockwaveFlash1->SetMovie(Label21->Caption());
    store::DiscardMovieFile(label21, MovieCounter);

    QString marker = QStringLiteral("-1");
    try {
        marker = ShockwaveFlash1->GetVariable(QStringLiteral("koj1"));
    } catch (const EOleException &) {
        marker = QStringLiteral("-1");
    }
    if (marker.isEmpty())
        marker = QStringLiteral("-1");
    const int32_t lesson = StrToInt(marker);

    try {
        if (lesson == -1) {
            RejectLesson();
        } else {
            ShockwaveFlash1->TGotoFrame(QStringLiteral("koj2"), 1);
            const int32_t frames = StrToInt(ShockwaveFlash1->TGetProperty(QStringLiteral("koj2"), 5));
            ScrollBar1->SetMax(lastPage(frames));
            ScrollBar1->SetMin(1);
            ScrollBar1->SetPosition(ScrollBar1->Min());
            ScrollBar1->setEnabled(true);
            ScrollBar1->setFocus();
            try {
                RichEdit1->Clear();
                RichEdit1->Add(ShockwaveFlash1->GetVariable(QStringLiteral("tt")));
            } catch (const EOleException &) {
            }
            Shape1->SetPenColor(platform::colors::clYellow);
        }
    } catch (const EOleException &) {
        RejectLesson();
    }
}

void TForm1::RejectLesson()
{
    ShockwaveFlash1->SetMovie(QStringLiteral("#0#0"));
    ScrollBar1->setEnabled(false);
    platform::ShowBox(platform::BoxKind::Warning, platform::BoxButtons::Ok, platform::Application->Title(), kNoLesson);
    Shape1->SetPenColor(platform::colors::clYellow);
    RichEdit1->Clear();
    RichEdit1->Add(kWelcome);
}

void TForm1::ScrollBar1Change(QObject *)
{
    ShockwaveFlash1->TGotoFrame(QStringLiteral("koj2"), ScrollBar1->Position());
    try {
        RichEdit1->Clear();
        RichEdit1->Add(ShockwaveFlash1->GetVariable(QStringLiteral("tt")));
    } catch (const EOleException &) {
    }
}

void TForm1::RichEdit1Change(QObject *) { Panel11->setEnabled(RichEdit1->LineCount() >= 2); }
