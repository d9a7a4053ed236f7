/*
 * Runs TovalyMain from start to finish, with hooks to inspect the window once shown, to throw
 * during form creation, and to fake heap exhaustion. StartupFixture sends message boxes to a
 * ScriptedMessageBoxes and points the drive base at a temporary directory. TearDown clears every
 * hook, so one test's setup cannot reach the next. treeOf lists the temporary tree, so a test can
 * prove that startup writes nothing under it.
 */
#include "app/koj.h"
#include "app/startup.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;

namespace {

// The list is sorted, so two listings compare equal whatever order QDirIterator walks in. Hidden
// adds dot-files.
QStringList treeOf(const QString &dir) {
    QStringList files;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

struct StartupFixture : ::testing::Test {
    void SetUp() override {
        SetMessageBoxes(&boxes);
        SetDriveBaseForTests(tmp.path() + "/private");
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        SetFormCreationHookForTests({});
        SetShownHookForTests({});
        SetHeapExhaustedForTests(false);
        SetDriveBaseForTests({});
    }
    ScriptedMessageBoxes boxes;
    QTemporaryDir tmp;
};

} // namespace

// The shown hook checks the window while it is visible, then calls SpeedButton3Click so that
// TovalyMain can return.
TEST_F(StartupFixture, StartsShowsTheWindowAndClosesWithExitCodeZero) {
    const QStringList before = treeOf(tmp.path());
    bool shown = false;
    QString title;
    SetShownHookForTests([&] {
        shown = Form1 && Form1->isVisible();
        title = Application->Title();
        EXPECT_EQ(Form1->size(), QSize(844, 738));
        EXPECT_FALSE(Form1->mask().isEmpty());
        Form1->SpeedButton3Click(Form1);
    });
    EXPECT_EQ(TovalyMain(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "Tovaly");
    EXPECT_TRUE(boxes.boxes.empty());
    // The tree under the drive base must be unchanged: startup and shutdown write no files there.
    EXPECT_EQ(treeOf(tmp.path()), before);
}

// Each exception thrown from form creation must give one Report box captioned Tovaly, no window
// and exit code 0. Only EOleSysError's message reaches the box; the other exceptions give empty
// text.
TEST_F(StartupFixture, EscapingExceptionsAreReportedOnceAndExitIsZero) {
    const struct {
        std::function<void()> raise;
        const char *expected;
    } cases[] = {
        {[] { throw EOleSysError("找不到影片播放控件"); }, "找不到影片播放控件"},
        {[] { throw std::runtime_error("not ours"); }, ""},
        {[] { throw 7; }, ""},
    };
    for (const auto &c : cases) {
        // The list is cleared per case, so the size check counts only this case's boxes.
        boxes.boxes.clear();
        bool shown = false;
        SetFormCreationHookForTests(c.raise);
        SetShownHookForTests([&] { shown = true; });
        EXPECT_EQ(TovalyMain(), 0);
        EXPECT_FALSE(shown);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Report);
        EXPECT_EQ(boxes.boxes[0].caption, "Tovaly");
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.expected));
    }
}

// Prints each box to stderr, so that a death test can see it.
struct PrintingBoxes : MessageBoxes {
    // Prints the kind as a number, then the caption and the text on one line, and answers Ok.
    BoxAnswer show(const BoxRequest &r) override {
        std::fprintf(stderr, "box[%d] %s: %s\n", int(r.kind), r.caption.toUtf8().constData(),
                     r.text.toUtf8().constData());
        return BoxAnswer::Ok;
    }
};

// EXPECT_EXIT runs the block in a child process. Exit code 4 would mean the window was shown, and
// 3 that TovalyMain returned, so a pass means TovalyMain ended the process with 0 before showing
// the window. The printed line must match the regex.
TEST_F(StartupFixture, HeapFailureShowsOneMessageAndExitsZeroWithoutWindow) {
    EXPECT_EXIT(
        {
            PrintingBoxes own;
            SetMessageBoxes(&own);
            SetHeapExhaustedForTests(true);
            SetShownHookForTests([] { std::_Exit(4); });
            TovalyMain();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "box\\[0\\] Tovaly: 未获得有效空间!");
}
