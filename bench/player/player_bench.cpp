// The largest lesson of the library through the window: from the click on "确 定" to the first page
// painted, and one page turn, from the key press on the pager to the page painted with its caption.
// Runs on the offscreen platform unless a display is given.
#include "app/koj.h"
#include "catalog/catalog.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/resources.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint reach the widget; the filter only counts.
        return false;
    }
};

struct Reader {
    Reader() {
        // The drive base points into a fresh temporary directory, which is removed when tmp is
        // destroyed with the Reader.
        platform::SetDriveBaseForTests(tmp.path() + "/private");
        // Boxes go to a scripted recorder, and both benchmarks count any recorded box as a
        // failure.
        platform::SetMessageBoxes(&boxes);
        form = std::make_unique<TForm1>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the main window was not shown");
        form->ShockwaveFlash1->installEventFilter(&moviePaints);
        // The caption's counter sits on the text edit's viewport, where a scroll area's content is
        // painted.
        form->RichEdit1->viewport()->installEventFilter(&captionPaints);
        // The largest container of the library.
        qsizetype largest = -1;
        // Scans every tree node and skips those without a lesson resource name. The strict > keeps
        // the first of equally sized containers. If no node has a name, lessonIndex stays -1.
        for (int index = 0; index < form->TreeView1->nodeCount(); ++index) {
            const std::optional<QString> name = catalog::LessonResourceName(index);
            if (!name)
                continue;
            const qsizetype size = platform::FindResource("aaa", *name).size();
            if (size > largest) {
                largest = size;
                lessonIndex = index;
                lessonName = *name;
                containerBytes = size;
            }
        }
    }
    // The form is destroyed first, while the message box hook and the drive base it was created
    // with are still set.
    ~Reader() {
        form.reset();
        platform::SetMessageBoxes(nullptr);
        platform::SetDriveBaseForTests({});
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // "上课" and a click on the lesson.
    void choose() {
        // After SpeedButton2, the lesson's parent is expanded and the item scrolled into view, so
        // the click at its label's centre lands on it.
        click(form->SpeedButton2);
        auto *tree = form->TreeView1;
        QTreeWidgetItem *node = tree->nodeAt(lessonIndex);
        if (node->parent())
            node->parent()->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->labelRect(node).center());
        paintPending();
    }
    // Paints what is waiting to be painted, as the event loop would next.
    static void paintPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

    QTemporaryDir tmp;
    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<TForm1> form;
    PaintCounter moviePaints, captionPaints;
    int lessonIndex = -1;
    QString lessonName;
    qsizetype containerBytes = 0;
};

// Set in main for the benchmarks' lifetime and cleared before the Reader it points to goes out of
// scope.
Reader *reader = nullptr;

// The machine is shared: the fastest repetition is the one least disturbed.
double fastest(const std::vector<double> &v) {
    // Used as the "min" statistic over the nine repetitions.
    return *std::min_element(v.begin(), v.end());
}

void BM_OkClickToFirstPaintedPage(benchmark::State &state) {
    Reader &r = *reader;
    for (auto _ : state) {
        // Choosing the lesson is not timed; only the click on SpeedButton10 and the paint that
        // follows are.
        r.choose();
        const int paints = r.moviePaints.paints;
        const auto start = Clock::now();
        r.click(r.form->SpeedButton10);
        Reader::paintPending();
        const auto end = Clock::now();
        // The lesson counts as opened only if the movie widget painted again, no message box was
        // recorded and the pager is enabled.
        if (r.moviePaints.paints == paints || !r.boxes.boxes.empty() || !r.form->ScrollBar1->isEnabled()) {
            state.SkipWithError("the lesson did not open and paint");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetLabel(r.lessonName.toStdString());
    state.counters["container_bytes"] = double(r.containerBytes);
    // The pager's Max after the last open is reported as the page count.
    state.counters["pages"] = r.form->ScrollBar1->Max();
}
BENCHMARK(BM_OkClickToFirstPaintedPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

void BM_PageTurnToPaintedPage(benchmark::State &state) {
    Reader &r = *reader;
    // The lesson is opened once before the loop; only the key presses are timed.
    r.choose();
    r.click(r.form->SpeedButton10);
    Reader::paintPending();
    // Alternating right and left keeps the reader on the first two pages.
    bool forward = true;
    for (auto _ : state) {
        const int moviePaints = r.moviePaints.paints, captionPaints = r.captionPaints.paints;
        const QString before = r.form->RichEdit1->Text();
        const auto start = Clock::now();
        QTest::keyClick(r.form->ScrollBar1, forward ? Qt::Key_Right : Qt::Key_Left);
        Reader::paintPending();
        const auto end = Clock::now();
        // A turn needs a new paint of both the movie and the caption, changed caption text and no
        // message box.
        if (r.moviePaints.paints == moviePaints || r.captionPaints.paints == captionPaints ||
            r.form->RichEdit1->Text() == before || !r.boxes.boxes.empty()) {
            state.SkipWithError("the page did not turn and paint");
            return;
        }
        forward = !forward;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetLabel(r.lessonName.toStdString());
}
BENCHMARK(BM_PageTurnToPaintedPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    platform::TApplication app;
    app.SetTitle(QStringLiteral("Tovaly"));
    benchmark::Initialize(&argc, argv);
    // Built once after the benchmark flags are read, so the window setup and the search for the
    // largest lesson stay outside every timing.
    Reader r;
    reader = &r;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reader = nullptr;
    return 0;
}
