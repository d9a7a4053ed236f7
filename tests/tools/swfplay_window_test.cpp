// swfplay's window and lesson preview through real key, menu and drop events, with movies our
// writer builds and files on disk.
// Before any Qt header: Qt defines `emit` as a macro.
#include "fixtures/avm1_assembler.h"
#include "fixtures/interactive_movie.h"
#include "fixtures/lesson_movie.h"
#include "fixtures/movie_builder.h"

#include "moviehost/tshockwaveflash.h"
#include "platform/controls.h"
#include "platform/ctl_richedit.h"
#include "platform/ctl_scrollbar.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "store/container.h"
#include "tools/swfplay/clipspanel.h"
#include "tools/swfplay/contractpanel.h"
#include "tools/swfplay/lessonpreview.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/playerwindow.h"
#include "tools/swfplay/tracepanel.h"

#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;
using namespace swfplay;

namespace {

// Five root frames, each tracing its number and stopping on the last; a clip "box" whose first
// frame sets its variable score.
std::vector<std::uint8_t> countingMovie() {
    // The stage of 320 by 240 pixels at 24 fps is what the dialog test reads back as the stage
    // text and what the zoom test expects at actual and double size.
    fixtures::MovieBuilder m(6, 320, 240, 24);
    fixtures::SpriteBuilder box;
    // The clip's first frame sets score to "42" and stops, so the clip rests on frame 1 of its 2
    // frames; the variables test expects exactly "1 / 2" and "42".
    box.doAction(Avm1Assembler().setVar("score", "42").op(Code::Stop).bytes()).showFrame();
    box.showFrame();
    const auto clip = m.sprite(box);
    // Placed by the name "box", the name the clips tree is searched for.
    m.place(1, clip, {}, std::string("box"));
    // Every root frame traces "frame N"; only frame 5 stops, so playing runs through all five and
    // stays on the last.
    for (int f = 1; f <= 5; ++f) {
        Avm1Assembler a;
        a.trace("frame " + std::to_string(f));
        if (f == 5)
            a.op(Code::Stop);
        // The trace action goes into the frame's DoAction, then showFrame closes that frame, so
        // each trace runs when its own frame is reached.
        m.doAction(a.bytes()).showFrame();
    }
    return m.bytes();
}

// A first frame whose function calls itself without end: the engine stops the script.
std::vector<std::uint8_t> runawayMovie() {
    // One frame is enough, because the recursion starts as soon as the first frame's script runs
    // on loading.
    fixtures::MovieBuilder m(6, 100, 100, 12);
    Avm1Assembler a;
    // The function body pushes an argument count of 0 and the name "f", calls it and drops the
    // result, so every call makes the same call again.
    a.beginFunction("f", {}).pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop).endFunction();
    // This top-level call starts the endless recursion; the test then expects the status line to
    // mention "recursion".
    a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
    m.doAction(a.bytes()).showFrame();
    return m.bytes();
}

// Owns a temporary directory for the test's movies; the files go away with the struct.
struct Files {
    QTemporaryDir dir;
    // Returns the full path even when opening fails; the failure is only a non-fatal expectation,
    // so later checks still run.
    QString write(const QString &name, const std::vector<std::uint8_t> &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return f.fileName();
    }
};

// Each test gets a fresh, shown and active PlayerWindow with the keyboard focus on its stage.
struct WindowTest : ::testing::Test {
    void SetUp() override {
        // Clears the stored settings, so recent files from earlier runs do not show up in the
        // recent-files assertion.
        QSettings(QStringLiteral("tovaly"), QStringLiteral("swfplay")).clear();
        window.show();
        // Key clicks and shortcuts need a window that is exposed and active, so the fixture waits
        // for both before any test sends input.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.stage().setFocus();
    }
    // Sends a press and release of the key to the stage widget, where the window's keys and
    // shortcuts are tested.
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&window.stage(), Qt::Key(k), mods); }

    // Declared before the window, so the window is destroyed before the temporary directory that
    // holds its open movie.
    Files files;
    PlayerWindow window;
};

// Depth-first search of the item and its children by the text in column 0; returns the first match
// in that order, or nullptr.
QTreeWidgetItem *findItem(QTreeWidgetItem *item, const QString &name) {
    if (item->text(0) == name)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = findItem(item->child(i), name))
            return found;
    return nullptr;
}

// The scripted dialogs answer in order: the first request gets no file (a cancel), the second gets
// the movie's path.
TEST_F(WindowTest, OpensByDialogThroughTheSeamAndRemembersTheFile) {
    const QString movie = files.write("count.swf", countingMovie());
    platform::ScriptedFileDialogs dialogs;
    platform::FileDialogScope scope(dialogs);
    dialogs.answers = {std::nullopt, movie};

    // A cancelled dialog must leave the window without a movie.
    key(Qt::Key_O, Qt::ControlModifier); // cancelled
    EXPECT_FALSE(window.session().hasMovie());
    key(Qt::Key_O, Qt::ControlModifier);
    // Both Ctrl+O presses reach the dialog seam, and the second request offers a "*.swf" filter.
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_TRUE(dialogs.requests[1].filter.contains("*.swf"));
    EXPECT_TRUE(window.session().hasMovie());
    EXPECT_EQ(window.stageText(), "320 x 240 px, 24 fps");
    // Only the file that was actually opened is remembered; the cancelled attempt adds nothing.
    EXPECT_EQ(window.recentFiles(), QStringList{movie});
}

// Sends a drag-enter and then a drop of one local file URL, as the platform does for a file
// dragged onto the window.
TEST_F(WindowTest, OpensADroppedFile) {
    const QString movie = files.write("dropped.swf", countingMovie());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(movie)});
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &enter);
    // The window must accept the drag-enter, or a real drop would never be delivered.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(window.session().hasMovie());
    EXPECT_EQ(window.session().path(), movie);
}

// Opening the movie runs frame 1 at once; Space pauses, Right and Left step one frame each and
// stay paused, and Space resumes.
TEST_F(WindowTest, PausesStepsAndTraces) {
    ASSERT_TRUE(window.openMovie(files.write("count.swf", countingMovie())));
    EXPECT_TRUE(window.tracePanel().toPlainText().startsWith("frame 1")); // the first frame runs on loading
    EXPECT_TRUE(window.session().playing());
    key(Qt::Key_Space);
    EXPECT_FALSE(window.session().playing());
    const int at = window.session().currentFrame();
    // The frame must be below 5, so that Right has a next frame to step to.
    ASSERT_LT(at, 5);
    key(Qt::Key_Right);
    EXPECT_EQ(window.session().currentFrame(), at + 1);
    EXPECT_EQ(window.frameText(), QString("frame %1 / 5").arg(at + 1));
    // Stepping forward runs that frame's script, so the newest trace line is the frame just
    // reached.
    EXPECT_TRUE(window.tracePanel().toPlainText().endsWith(QString("frame %1").arg(at + 1)))
        << window.tracePanel().toPlainText().toStdString();
    key(Qt::Key_Left);
    EXPECT_EQ(window.session().currentFrame(), at);
    EXPECT_FALSE(window.session().playing());
    key(Qt::Key_Space);
    EXPECT_TRUE(window.session().playing());
}

// Pausing fills the clips panel, whose columns are name, kind and value: frames as "current /
// total" for clips, the value for variables.
TEST_F(WindowTest, VariablesTreeShowsAClipsVariableWhilePaused) {
    ASSERT_TRUE(window.openMovie(files.write("count.swf", countingMovie())));
    key(Qt::Key_Space);
    ASSERT_GT(window.clipsPanel().topLevelItemCount(), 0);
    QTreeWidgetItem *root = window.clipsPanel().topLevelItem(0);
    EXPECT_EQ(root->text(0), "_root");
    EXPECT_TRUE(root->text(2).endsWith("/ 5"));
    QTreeWidgetItem *box = findItem(root, "box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(1), "movie clip");
    EXPECT_EQ(box->text(2), "1 / 2");
    QTreeWidgetItem *score = findItem(box, "score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->text(2), "42");
}

// The movie's endless recursion must be cut off by the engine and reported in the status line, not
// hang the test.
TEST_F(WindowTest, StoppedScriptShowsInTheStatusLine) {
    ASSERT_TRUE(window.openMovie(files.write("runaway.swf", runawayMovie())));
    EXPECT_TRUE(window.statusText().contains("recursion")) << window.statusText().toStdString();
}

// Actual and Double give exact multiples of the 320 by 240 stage; Fit is checked by its properties
// instead of a size.
TEST_F(WindowTest, ZoomsToActualDoubleAndFit) {
    ASSERT_TRUE(window.openMovie(files.write("count.swf", countingMovie())));
    const struct {
        Zoom zoom;
        QSizeF size;
    } cases[] = {{Zoom::Actual, {320, 240}}, {Zoom::Double, {640, 480}}};
    for (const auto &c : cases) {
        window.setZoom(c.zoom);
        EXPECT_EQ(window.stage().stageRect().size(), c.size);
    }
    // Fitted: the whole stage, its aspect kept, centred in the view and touching two of its sides.
    window.setZoom(Zoom::Fit);
    // Lets the pending layout and resize events run, so the fitted rectangle reflects the view's
    // real size.
    QApplication::processEvents();
    const QRectF r = window.stage().stageRect();
    const QSizeF view = window.stage().size();
    EXPECT_NEAR(r.width() / r.height(), 320.0 / 240.0, 1e-9);
    // Fitting keeps the aspect ratio, so exactly one dimension of the view is filled unless the
    // two ratios match.
    EXPECT_TRUE(qFuzzyCompare(r.width(), view.width()) || qFuzzyCompare(r.height(), view.height()));
    EXPECT_NEAR(r.center().x(), view.width() / 2, 1e-9);
    EXPECT_NEAR(r.center().y(), view.height() / 2, 1e-9);
    // The fixture's window view is larger than 320 pixels, so a fitted stage must come out wider
    // than actual size.
    EXPECT_GT(r.width(), 320); // the view is larger than the stage
}

// A failed open must keep the current movie loaded and name the missing file in the status line.
TEST_F(WindowTest, AMissingFileLeavesTheMovieAndSaysWhy) {
    ASSERT_TRUE(window.openMovie(files.write("count.swf", countingMovie())));
    EXPECT_FALSE(window.openMovie(files.dir.filePath("gone.swf")));
    EXPECT_TRUE(window.statusText().contains("gone.swf"));
    EXPECT_TRUE(window.session().path().endsWith("count.swf"));
}

// A point of the stage in pixels as the view shows it now, in the view's coordinates.
QPoint onStage(const StageView &stage, double x, double y) {
    // Maps a point in movie pixels to view coordinates. sizeHint is halved under Double, so size
    // is the movie's own pixel size. At Actual with a rect at (40, 20) of 320 by 240, the point
    // (80, 70) maps to (120, 90).
    const QRectF r = stage.stageRect();
    const QSize size = stage.sizeHint() / (stage.zoom() == Zoom::Double ? 2 : 1);
    return QPoint(int(r.x() + x * r.width() / size.width()), int(r.y() + y * r.height() / size.height()));
}

// Both zooms run the same script; the movie is reopened each round, so the traces of the second
// round come from a fresh movie.
TEST_F(WindowTest, StagePassesPointerAndKeysToTheMovieAtAnyZoom) {
    for (Zoom zoom : {Zoom::Fit, Zoom::Actual}) {
        ASSERT_TRUE(window.openMovie(files.write("interactive.swf", fixtures::interactiveMovie())));
        window.setZoom(zoom);
        StageView &stage = window.stage();
        auto traced = [&](const QString &line) { return window.tracePanel().toPlainText().contains(line); };

        // The point (80, 70) lies on the movie's button, so hovering shows a pointing hand and a
        // click traces "go pressed 1".
        QTest::mouseMove(&stage, onStage(stage, 80, 70));
        EXPECT_EQ(stage.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&stage, Qt::LeftButton, {}, onStage(stage, 80, 70));
        EXPECT_TRUE(traced("go pressed 1"));
        QTest::mouseMove(&stage, onStage(stage, 200, 150));
        EXPECT_EQ(stage.cursor().shape(), Qt::ArrowCursor);

        // Pressing at (260, 70) and releasing at (300, 120) drags the knob; the movie traces
        // "dropped " with the drop position.
        QTest::mousePress(&stage, Qt::LeftButton, {}, onStage(stage, 260, 70));
        QTest::mouseMove(&stage, onStage(stage, 300, 120));
        QTest::mouseRelease(&stage, Qt::LeftButton, {}, onStage(stage, 300, 120));
        // The knob follows the pointer to within a window pixel of the stage point.
        EXPECT_TRUE(traced("dropped ")) << window.tracePanel().toPlainText().toStdString();
        // Reads a knob property as a number, taking 0 when the property is missing. Property 0 is
        // _x and 1 is _y in AVM1.
        auto knob = [&](int property) {
            return std::stod(window.session().player().getProperty("knob", property).value_or("0"));
        };
        // A tolerance of 1.5 allows for the rounding of stage points to whole window pixels when
        // the stage is scaled.
        EXPECT_NEAR(knob(0), 300, 1.5);
        EXPECT_NEAR(knob(1), 120, 1.5);

        // Clicking at (100, 215) focuses the movie's text field, which shows an I-beam; typed keys
        // then go into that field.
        QTest::mouseClick(&stage, Qt::LeftButton, {}, onStage(stage, 100, 215));
        EXPECT_EQ(stage.cursor().shape(), Qt::IBeamCursor);
        QTest::keyClicks(&stage, "hi");
        EXPECT_TRUE(traced("name: hi"));
        EXPECT_EQ(window.session().player().getVariable("name.text"), "hi");
    }
}

// Runs the swfplay binary headless over five frames, feeding recorded events from a JSON file and
// reading the traces from standard output.
TEST(SwfplayHeadless, ReplaysRecordedInputBetweenFrames) {
    Files files;
    const QString movie = files.write("interactive.swf", fixtures::interactiveMovie());
    // Each "Wait" lets a frame pass between groups of events; the pasted "!" comes from the
    // clipboard set just before. The last two events, a key press and an unknown type, must add no
    // output and leave the exit code at 0.
    const std::string events = R"([
        {"type": "MouseMove", "pos": [80, 70]},
        {"type": "MouseDown", "pos": [80, 70], "btn": "Left"},
        {"type": "MouseUp", "pos": [80, 70], "btn": "Left"},
        {"type": "Wait"},
        {"type": "MouseDown", "pos": [260, 70], "btn": "Left"},
        {"type": "MouseMove", "pos": [300.5, 120]},
        {"type": "MouseUp", "pos": [300.5, 120], "btn": "Left"},
        {"type": "Wait"},
        {"type": "MouseDown", "pos": [100, 215], "btn": "Left"},
        {"type": "MouseUp", "pos": [100, 215], "btn": "Left"},
        {"type": "TextInput", "codepoint": "o"},
        {"type": "TextInput", "codepoint": "k"},
        {"type": "SetClipboardText", "text": "!"},
        {"type": "TextControl", "code": "Paste"},
        {"type": "KeyDown", "key": {"Char": "q"}},
        {"type": "Unknown"}
    ])";
    const QString input = files.write("input.json", std::vector<std::uint8_t>(events.begin(), events.end()));
    QProcess p;
    // --trace sends trace lines to standard output; the movie path comes after the options.
    p.start(QString::fromUtf8(SWFPLAY_PATH), {"--frames", "5", "--trace", "--input", input, movie});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The drag keeps the fractional x of 300.5, and each typed or pasted character traces the
    // field's whole text.
    EXPECT_EQ(out, "go pressed 1\ndropped 300.5,120\nname: o\nname: ok\nname: ok!\n");

    // Input that is no array of events is refused with a reason.
    const QString broken = files.write("broken.json", std::vector<std::uint8_t>{'{', '1'});
    // The two bytes "{1" are no JSON array of events; the run must exit with code 1 and name the
    // file on standard error.
    p.start(QString::fromUtf8(SWFPLAY_PATH), {"--frames", "1", "--input", broken, movie});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("broken.json"));
}

// Each test gets a shown, active LessonPreview; message boxes go to a scripted recorder instead of
// real dialogs.
struct PreviewTest : ::testing::Test {
    void SetUp() override {
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    }
    // Runs qevpack's check on the container and returns its verdict: the output with the container
    // path and the two characters after it stripped from the front.
    QString qevpackVerdict(const QString &container) {
        QProcess p;
        p.start(QString::fromUtf8(QEVPACK_PATH), {"check", container});
        EXPECT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return out.mid(container.size() + 2);
    }
    // Wraps a generated lesson movie in a container and writes it as lesson.qev, for the tests
    // that compare against qevpack.
    QString containerOf(const fixtures::LessonShape &lesson) {
        const auto wrapped = store::wrapMovie(fixtures::lessonMovie(lesson));
        return files.write("lesson.qev", wrapped.container);
    }

    platform::ScriptedMessageBoxes boxes;
    // Declared before the preview, so the message-box scope is installed before the preview is
    // built and outlives it.
    platform::MessageBoxScope scope{boxes};
    Files files;
    LessonPreview preview;
};

// Three captions give a pager from 1 to 3 that starts on page 1 with the focus; only the two-line
// caption enables the caption panel.
TEST_F(PreviewTest, TurnsPagesWithTheReadersRules) {
    fixtures::LessonShape lesson;
    lesson.captions = {"第一页", "两行\n的说明", "第三页"};
    ASSERT_TRUE(preview.open(files.write("lesson.swf", fixtures::lessonMovie(lesson))));
    EXPECT_TRUE(preview.accepted());
    auto &pager = preview.pager();
    EXPECT_EQ(pager.Min(), 1);
    EXPECT_EQ(pager.Max(), 3);
    EXPECT_EQ(pager.Position(), 1);
    EXPECT_TRUE(pager.hasFocus());
    EXPECT_EQ(preview.captionLine().Text(), "第一页\n");
    EXPECT_FALSE(preview.captionPanel().isEnabled());

    QTest::keyClick(&pager, Qt::Key_Right);
    // Page 2 is frame 3 of koj2 because frame 1 is the blank cover.
    EXPECT_EQ(preview.movie().TGetProperty("koj2", 4), "3"); // _currentframe counts from 1
    EXPECT_EQ(preview.captionLine().Text(), "两行\n的说明\n");
    EXPECT_TRUE(preview.captionPanel().isEnabled());
    QTest::keyClick(&pager, Qt::Key_End);
    EXPECT_EQ(preview.captionLine().Text(), "第三页\n");
    // Right on the last page keeps the pager at 3, and no message box is shown at any step.
    QTest::keyClick(&pager, Qt::Key_Right);
    EXPECT_EQ(pager.Position(), 3);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Two pages give four contract rows: the marker, the page clip and one caption row per page, each
// marked "ok".
TEST_F(PreviewTest, ContractPanelGivesEachPartAVerdictAsQevpackDoes) {
    fixtures::LessonShape lesson;
    lesson.captions = {"甲", "乙"};
    const QString container = containerOf(lesson);
    ASSERT_TRUE(preview.open(container));
    auto &panel = preview.contract();
    ASSERT_EQ(panel.topLevelItemCount(), 4);
    const QStringList parts = {"marker koj1", "page clip koj2", "page 1 caption tt", "page 2 caption tt"};
    const QStringList found = {"\"7\"", "3 frames: pages 1 to 2", "\"甲\"", "\"乙\""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.topLevelItem(i)->text(0), parts[i]);
        EXPECT_EQ(panel.topLevelItem(i)->text(1), found[i]);
        EXPECT_EQ(panel.topLevelItem(i)->text(2), "ok");
    }
    // The panel's verdict must match qevpack's word for word on the same container.
    EXPECT_EQ(panel.verdict(), qevpackVerdict(container));
    EXPECT_TRUE(panel.verdict().startsWith("ok: marker 7, 2 pages"));
}

// A marker of "-1" makes the open fail; the contract's marker row is "bad", and the preview falls
// back to its empty state.
TEST_F(PreviewTest, ContractPanelRejectsAMarkerOfMinusOne) {
    fixtures::LessonShape lesson;
    lesson.marker = "-1";
    const QString container = containerOf(lesson);
    EXPECT_FALSE(preview.open(container));
    EXPECT_FALSE(preview.accepted());
    auto &panel = preview.contract();
    ASSERT_GT(panel.topLevelItemCount(), 0);
    EXPECT_EQ(panel.topLevelItem(0)->text(0), "marker koj1");
    EXPECT_EQ(panel.topLevelItem(0)->text(1), "\"-1\"");
    EXPECT_EQ(panel.topLevelItem(0)->text(2), "bad");
    EXPECT_EQ(panel.verdict(), qevpackVerdict(container));
    EXPECT_TRUE(panel.verdict().startsWith("bad: the marker koj1 is -1")) << panel.verdict().toStdString();
    // As the reader does: no movie, the pager off, the welcome text back.
    EXPECT_FALSE(preview.movie().engine().hasMovie());
    EXPECT_FALSE(preview.pager().isEnabled());
    EXPECT_EQ(preview.captionLine().Text(), "Tovaly欢迎您！\n");
    EXPECT_TRUE(preview.statusText().contains("不是有效的电子课件"));
}

// Without a caption script the pages still open, but the contract names the caption "not set" and
// marks it "bad".
TEST_F(PreviewTest, PagesWithoutACaptionAreNamed) {
    fixtures::LessonShape lesson;
    lesson.setsCaption = false;
    lesson.frames = 3;
    const QString container = containerOf(lesson);
    EXPECT_TRUE(preview.open(container)); // the reader opens it, with an empty caption
    auto &panel = preview.contract();
    ASSERT_EQ(panel.topLevelItemCount(), 4);
    EXPECT_EQ(panel.topLevelItem(2)->text(1), "not set");
    EXPECT_EQ(panel.topLevelItem(2)->text(2), "bad");
    EXPECT_EQ(panel.verdict(), qevpackVerdict(container));
}

} // namespace
