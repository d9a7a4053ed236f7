// Opening lessons and turning pages through the real window: clicks on "上课", the tree and
// "确 定", keys on the pager, with lesson containers made from movies our writer builds.
// Before any Qt header: Qt defines `emit` as a macro.
#include "fixtures/avm1_assembler.h"
#include "fixtures/lesson_movie.h"
#include "fixtures/movie_builder.h"

#include "app/koj.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "store/container.h"
#include "store/store.h"

#include <QDir>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <set>

using namespace platform;
using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

using fixtures::LessonShape;

QByteArray lessonContainer(const LessonShape &lesson) {
    const auto movie = fixtures::lessonMovie(lesson);
    const auto wrapped = store::wrapMovie(movie);
    EXPECT_TRUE(wrapped.error.empty()) << wrapped.error;
    return QByteArray(reinterpret_cast<const char *>(wrapped.container.data()),
                      qsizetype(wrapped.container.size()));
}

struct PlayerTest : ::testing::Test {
    void SetUp() override {
        SetDriveBaseForTests(tmp.path() + "/private");
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        for (int n : {4, 5, 6})
            SetResourceForTests("AAA", QString("TTKOJ%1").arg(n), {});
        SetDriveBaseForTests({});
    }

    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void clickNode(int index) {
        auto *tree = form->TreeView1;
        QTreeWidgetItem *node = tree->nodeAt(index);
        ASSERT_NE(node, nullptr);
        if (node->parent() && !node->parent()->isExpanded())
            clickNode(tree->absoluteIndex(node->parent()));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->labelRect(node).center());
    }
    // "上课", a click on the node, "确 定".
    void open(int index) {
        click(form->SpeedButton2);
        ASSERT_TRUE(form->Panel8->isVisible());
        clickNode(index);
        ASSERT_TRUE(form->SpeedButton10->isEnabled());
        click(form->SpeedButton10);
        ASSERT_FALSE(form->Panel8->isVisible());
    }
    void install(int n, const LessonShape &lesson) {
        SetResourceForTests("AAA", QString("TTKOJ%1").arg(n), lessonContainer(lesson));
    }
    // The caption line's text without the line break its last line ends in.
    QString caption() const {
        QString t = form->RichEdit1->Text();
        if (t.endsWith(u'\n'))
            t.chop(1);
        return t;
    }
    QStringList privateFiles() const {
        return QDir(DriveRootDirectory()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    MessageBoxScope scope{boxes};
    std::unique_ptr<TForm1> form;
};

const QString kWelcome = QStringLiteral("Tovaly欢迎您！");

} // namespace

TEST_F(PlayerTest, OpeningByMarker) {
    const struct {
        std::optional<std::string> marker;
        bool lesson;
    } cases[] = {{"7", true}, {"0", true}, {"-1", false}, {"", false}, {std::nullopt, false}};
    for (const auto &c : cases) {
        boxes.boxes.clear();
        LessonShape lesson;
        lesson.marker = c.marker;
        install(4, lesson);
        open(4);
        if (c.lesson) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_TRUE(form->ScrollBar1->isEnabled());
            EXPECT_EQ(form->ScrollBar1->Min(), 1);
            EXPECT_EQ(form->ScrollBar1->Max(), 3);
            EXPECT_EQ(form->ScrollBar1->Position(), 1);
            EXPECT_TRUE(form->ScrollBar1->hasFocus());
            EXPECT_EQ(caption(), QString::fromUtf8("第1页"));
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u) << (c.marker ? *c.marker : "none");
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Warning);
            EXPECT_EQ(boxes.boxes[0].caption, "Tovaly");
            EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("不是有效的电子课件！"));
            EXPECT_FALSE(form->ScrollBar1->isEnabled());
            EXPECT_EQ(caption(), kWelcome);
            EXPECT_FALSE(form->ShockwaveFlash1->engine().hasMovie());
        }
        EXPECT_EQ(form->Shape1->PenColor(), QColor(255, 255, 0));
        EXPECT_TRUE(privateFiles().isEmpty()) << privateFiles().join(",").toStdString();
    }
    EXPECT_EQ(MovieCounter, 5);
    EXPECT_EQ(form->Label21->Caption(), "c:\\qevition4.tmp");
}

TEST_F(PlayerTest, MarkerThatIsNoIntegerReachesTheReport) {
    install(4, {});
    open(4);
    LessonShape bad;
    bad.marker = "abc";
    install(5, bad);
    boxes.boxes.clear();
    open(5);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Report);
    EXPECT_TRUE(boxes.boxes[0].text.contains("abc"));
    EXPECT_EQ(caption(), QString::fromUtf8("第1页"));             // caption line unchanged
    EXPECT_EQ(form->ShockwaveFlash1->GetVariable("koj1"), "abc"); // the new movie stays loaded
}

TEST_F(PlayerTest, PageRanges) {
    // Two frames: one page. Twelve: pages 1 to 11. One: the pager refuses the range.
    LessonShape two;
    two.frames = 2;
    install(4, two);
    open(4);
    EXPECT_EQ(form->ScrollBar1->Min(), 1);
    EXPECT_EQ(form->ScrollBar1->Max(), 1);
    QTest::keyClick(form->ScrollBar1, Qt::Key_Right);
    EXPECT_EQ(form->ScrollBar1->Position(), 1);

    LessonShape twelve;
    twelve.frames = 12;
    install(5, twelve);
    open(5);
    EXPECT_EQ(form->ScrollBar1->Max(), 11);
    QTest::keyClick(form->ScrollBar1, Qt::Key_End);
    EXPECT_EQ(form->ScrollBar1->Position(), 11);
    EXPECT_EQ(caption(), QString::fromUtf8("第11页"));
    QTest::keyClick(form->ScrollBar1, Qt::Key_Left);
    EXPECT_EQ(caption(), QString::fromUtf8("第10页"));
    QTest::keyClick(form->ScrollBar1, Qt::Key_Home);
    EXPECT_EQ(form->ScrollBar1->Position(), 1);
    EXPECT_EQ(caption(), QString::fromUtf8("第1页"));

    LessonShape one;
    one.frames = 1;
    install(6, one);
    boxes.boxes.clear();
    open(6);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Report);
    EXPECT_EQ(form->ScrollBar1->Max(), 11);
    EXPECT_EQ(form->ScrollBar1->Min(), 1);
}

TEST_F(PlayerTest, FromPageTwentyToAFiveFrameLesson) {
    LessonShape big;
    big.frames = 30;
    install(4, big);
    open(4);
    for (int i = 1; i < 20; ++i)
        QTest::keyClick(form->ScrollBar1, Qt::Key_Right);
    EXPECT_EQ(form->ScrollBar1->Position(), 20);
    LessonShape small;
    small.frames = 5;
    small.captionPrefix = "小";
    small.recordsVisits = true;
    install(5, small);
    open(5);
    EXPECT_EQ(form->ScrollBar1->Max(), 4);
    EXPECT_EQ(form->ScrollBar1->Position(), 1);
    EXPECT_EQ(caption(), QString::fromUtf8("小1页"));
    // Frame 1 first; then Max 4 moves the position, and the pager's change shows page 4; then back to 1.
    EXPECT_EQ(form->ShockwaveFlash1->GetVariable("visited"), "1;4;1;");
}

TEST_F(PlayerTest, NoPageClip) {
    // The frame-count read fails: raised (Yes), the lesson is rejected; as empty text (No), the
    // conversion error reaches the report and the movie stays loaded.
    const struct {
        BoxAnswer answer;
        BoxKind second;
        bool loaded;
    } cases[] = {{BoxAnswer::Yes, BoxKind::Warning, false}, {BoxAnswer::No, BoxKind::Report, true}};
    for (const auto &c : cases) {
        LessonShape lesson;
        lesson.frames = 0;
        install(4, lesson);
        boxes.boxes.clear();
        boxes.answers = {c.answer};
        open(4);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].caption, "HRCHECK: ");
        EXPECT_EQ(boxes.boxes[1].kind, c.second);
        EXPECT_EQ(form->ShockwaveFlash1->engine().hasMovie(), c.loaded);
        EXPECT_FALSE(form->ScrollBar1->isEnabled());
        EXPECT_EQ(caption(), kWelcome);
    }
}

TEST_F(PlayerTest, PagesThatNeverSetTheCaption) {
    // The player reads a "tt" that no page defines as empty text: each page shows one empty line, and
    // the lesson opens and pages as any other.
    LessonShape lesson;
    lesson.setsCaption = false;
    install(4, lesson);
    open(4);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(form->ScrollBar1->isEnabled());
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            QTest::keyClick(form->ScrollBar1, Qt::Key_Right);
        EXPECT_EQ(form->ScrollBar1->Position(), page);
        EXPECT_EQ(form->RichEdit1->Text(), "\n");
        EXPECT_EQ(form->RichEdit1->LineCount(), 1);
        EXPECT_FALSE(form->Panel11->isEnabled());
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, CaptionLines) {
    // Lines as laid out at the caption line's width; Panel11 enabled exactly at two or more. A disabled
    // caption line takes no click and no key: the pager keeps the focus.
    const std::string wide = [] {
        std::string s;
        for (int i = 0; i < 120; ++i)
            s += "宽";
        return s;
    }();
    const struct {
        std::string caption;
        int lines; // -1: two or more
    } cases[] = {
        {"一行字幕", 1}, {"上一行\n下一行", 2}, {"上\r下", 2}, {"上\r\n下", 2}, {wide, -1},
        {"", 1},         {"一\n二\n三\n四", 4},
    };
    LessonShape lesson;
    for (const auto &c : cases)
        lesson.captions.push_back(c.caption);
    install(4, lesson);
    open(4);
    const QPoint captionPoint = form->RichEdit1->mapTo(form.get(), form->RichEdit1->rect().center());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(i);
        if (i > 0)
            QTest::keyClick(form->ScrollBar1, Qt::Key_Right);
        ASSERT_EQ(form->ScrollBar1->Position(), int(i) + 1);
        QString expected = QString::fromStdString(c.caption);
        expected.replace("\r\n", "\n").replace('\r', '\n');
        EXPECT_EQ(caption(), expected);
        const int lines = form->RichEdit1->LineCount();
        if (c.lines < 0)
            EXPECT_GE(lines, 2);
        else
            EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(form->Panel11->isEnabled(), lines >= 2);

        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, captionPoint);
        if (lines >= 2) {
            EXPECT_TRUE(form->RichEdit1->hasFocus());
            form->ScrollBar1->setFocus();
        } else {
            EXPECT_FALSE(form->RichEdit1->isEnabled());
            EXPECT_TRUE(form->ScrollBar1->hasFocus());
        }
    }
    // Four lines are taller than the caption line: keys scroll it, the page stays.
    QScrollBar *bar = form->RichEdit1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, captionPoint);
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(form->ScrollBar1->Position(), int(std::size(cases)));
}

TEST_F(PlayerTest, SameLessonTwiceWritesConsecutiveMovieFiles) {
    install(4, {});
    for (int i = 0; i < 2; ++i) {
        open(4);
        EXPECT_EQ(form->Label21->Caption(), QString("c:\\qevition%1.tmp").arg(i));
        EXPECT_EQ(MovieCounter, i + 1);
        EXPECT_EQ(caption(), QString::fromUtf8("第1页"));
        EXPECT_TRUE(privateFiles().isEmpty()) << privateFiles().join(",").toStdString();
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, TheCatalogWorksFromTheKeyboard) {
    install(4, {});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *tree = form->TreeView1;
    const auto expanded = [tree] {
        std::set<int> open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded())
                open.insert(tree->absoluteIndex(tree->topLevelItem(i)));
        return open;
    };
    click(form->SpeedButton2);
    EXPECT_TRUE(tree->hasFocus()) << "the opened panel takes the keyboard";
    const struct {
        Qt::Key key;
        int selected;
        std::set<int> expanded;
        int field; // the node whose caption the field shows; -1: "*.QEV"
        bool panelShown;
    } steps[] = {
        {Qt::Key_Down, 0, {}, -1, true}, // the first key selects the first node
        {Qt::Key_End, 226, {226}, -1, true},
        {Qt::Key_Home, 0, {}, -1, true},
        {Qt::Key_Down, 1, {}, -1, true},
        {Qt::Key_Down, 2, {}, -1, true},
        {Qt::Key_Down, 3, {3}, -1, true},   // a folder opens when selected
        {Qt::Key_Left, 3, {}, -1, true},    // Left closes an open folder
        {Qt::Key_Right, 3, {3}, -1, true},  // Right opens a closed one
        {Qt::Key_Return, 3, {3}, -1, true}, // Enter on a folder opens nothing
        {Qt::Key_Right, 4, {3}, -1, true},  // Right on an open folder goes to its first child
        {Qt::Key_Down, 5, {3}, -1, true},   // moving the selection leaves the field alone
        {Qt::Key_Up, 4, {3}, -1, true},
        {Qt::Key_Return, 4, {3}, 4, false}, // Enter on a lesson opens it, as 确 定 does
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(form->windowHandle(), s.key);
        EXPECT_EQ(tree->selectedAbsoluteIndex().value_or(-1), s.selected);
        EXPECT_EQ(expanded(), s.expanded);
        EXPECT_EQ(form->Edit3->Text(),
                  s.field < 0 ? QStringLiteral("*.QEV") : tree->nodeAt(s.field)->text(0));
        EXPECT_EQ(form->Panel8->isVisible(), s.panelShown);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(form->ShockwaveFlash1->GetVariable("koj1"), "7");
    EXPECT_EQ(caption(), QString::fromUtf8("第1页"));
    ASSERT_TRUE(form->ScrollBar1->hasFocus());
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(form->ScrollBar1->Position(), 2);

    // Escape answers as 取 消: the panel closes and the pager comes back with the focus.
    click(form->SpeedButton2);
    EXPECT_TRUE(tree->hasFocus());
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(form->Panel8->isVisible());
    EXPECT_TRUE(form->SpeedButton2->isEnabled());
    EXPECT_TRUE(form->ScrollBar1->isEnabled());
    EXPECT_TRUE(form->ScrollBar1->hasFocus());
    EXPECT_EQ(form->ScrollBar1->Position(), 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, FolderSelectedByKeyboardWhileOkIsEnabled) {
    // A lesson is clicked, then Up moves the selection to its folder without a click: OK stays enabled
    // and opens whatever staging file is on disk.
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged);
        form.reset();
        DeleteDriveFile(store::kStagingFile);
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        boxes.boxes.clear();

        install(4, {});
        open(4);
        if (staged) {
            // A container that fails the magic test stays as the staging file.
            SetResourceForTests("AAA", "TTKOJ5", "qevkoj-lower-case-magic");
            open(5);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            ASSERT_TRUE(DriveFileExists(store::kStagingFile));
        }
        boxes.boxes.clear();
        const int32_t counter = MovieCounter;

        click(form->SpeedButton2);
        clickNode(4);
        QTest::keyClick(form->TreeView1, Qt::Key_Up);
        ASSERT_EQ(form->TreeView1->selectedAbsoluteIndex(), 3);
        EXPECT_EQ(form->Edit3->Text(), form->TreeView1->nodeAt(4)->text(0));
        ASSERT_TRUE(form->SpeedButton10->isEnabled());
        click(form->SpeedButton10);

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(MovieCounter, counter);
        if (staged) {
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Warning);
            EXPECT_TRUE(DriveFileExists(store::kStagingFile));
            EXPECT_FALSE(form->ShockwaveFlash1->engine().hasMovie());
            EXPECT_EQ(caption(), kWelcome);
        } else {
            // The file-open error reaches the report; the previous lesson stays open.
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Report);
            EXPECT_EQ(form->ShockwaveFlash1->GetVariable("koj1"), "7");
            EXPECT_TRUE(form->ScrollBar1->isEnabled());
            EXPECT_EQ(caption(), QString::fromUtf8("第1页"));
        }
    }
}

TEST_F(PlayerTest, FailedMagicTestUnloadsThePreviousLesson) {
    install(4, {});
    open(4);
    SetResourceForTests("AAA", "TTKOJ5", "qevkoj-lower-case-magic");
    boxes.boxes.clear();
    open(5);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Warning);
    EXPECT_FALSE(form->ShockwaveFlash1->engine().hasMovie());
    EXPECT_TRUE(DriveFileExists("c://mtemp.qev"));
    EXPECT_EQ(MovieCounter, 1);
}

TEST_F(PlayerTest, OkWithoutASelectedNodeOpensNothing) {
    // The gating never enables OK before a node is chosen; enabled by hand, it closes the panel and
    // opens nothing.
    click(form->SpeedButton2);
    ASSERT_FALSE(form->TreeView1->selectedAbsoluteIndex());
    form->SpeedButton10->setEnabled(true);
    click(form->SpeedButton10);
    EXPECT_FALSE(form->Panel8->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(MovieCounter, 0);
    EXPECT_FALSE(form->ShockwaveFlash1->engine().hasMovie());
    EXPECT_FALSE(form->ScrollBar1->isEnabled());
    EXPECT_EQ(caption(), kWelcome);
    EXPECT_TRUE(privateFiles().isEmpty());
}
