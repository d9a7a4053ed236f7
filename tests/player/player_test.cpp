// Opening lessons and turning pages through the real window: clicks on "上课", the tree and
// "确 定", keys on the pager, with lesson containers made from movies our writer builds.
// Before any Qt header: Qt defines `emit` as a macro.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include "app/koj.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "store/container.h"


#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;
using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

struct LessonShape {
    std::optional<std::string> marker = std::string("7"); // koj1; nullopt: not defined
    int frames = 4;                                       // of koj2; 0: no koj2
    std::string captionPrefix = "第";
};

std::string captionOf(const LessonShape &lesson, int page)
{
    return lesson.captionPrefix + std::to_string(page) + "页";
}

QByteArray lessonContainer(const LessonShape &lesson)
{
    fixtures::MovieBuilder m(6, 800, 600, 12);
    if (lesson.frames > 0) {
        fixtures::SpriteBuilder pages;
        pages.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
        for (int page = 1; page < lesson.frames; ++page) {
            Avm1Assembler a;
            a.op(Code::Stop).push("_root").op(Code::GetVariable).push("tt").push(captionOf(lesson, page)).op(Code::SetMember);
            pages.doAction(a.bytes()).showFrame();
        }
        const auto clip = m.sprite(pages);
        m.place(1, clip, {}, std::string("koj2"));
    }
    if (lesson.marker)
        m.doAction(Avm1Assembler().setVar("koj1", *lesson.marker).bytes());
    m.showFrame();
    const auto movie = m.bytes(true);
    const auto wrapped = store::wrapMovie(movie);
    EXPECT_TRUE(wrapped.error.empty()) << wrapped.error;
    return QByteArray(reinterpret_cast<const char *>(wrapped.container.data()), qsizetype(wrapped.container.size()));
}

struct PlayerTest : ::testing::Test {
    void SetUp() override
    {
        SetDriveBaseForTests(tmp.path() + "/private");
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        for (int n : {4, 5, 6})
            SetResourceForTests("AAA", QString("TTKOJ%1").arg(n), {});
        SetDriveBaseForTests({});
    }

    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void clickNode(int index)
    {
        auto *tree = form->TreeView1;
        QTreeWidgetItem *node = tree->nodeAt(index);
        ASSERT_NE(node, nullptr);
        if (node->parent() && !node->parent()->isExpanded())
            clickNode(tree->absoluteIndex(node->parent()));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->labelRect(node).center());
    }
    // "上课", a click on the node, "确 定".
    void open(int index)
    {
        click(form->SpeedButton2);
        ASSERT_TRUE(form->Panel8->isVisible());
        clickNode(index);
        ASSERT_TRUE(form->SpeedButton10->isEnabled());
        click(form->SpeedButton10);
        ASSERT_FALSE(form->Panel8->isVisible());
    }
    void install(int n, const LessonShape &lesson) { SetResourceForTests("AAA", QString("TTKOJ%1").arg(n), lessonContainer(lesson)); }
    // The caption line's text without the line break its last line ends in.
    QString caption() const
    {
        QString t = form->RichEdit1->Text();
        if (t.endsWith(u'\n'))
            t.chop(1);
        return t;
    }
    QStringList privateFiles() const { return QDir(DriveRootDirectory()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    MessageBoxScope scope{boxes};
    std::unique_ptr<TForm1> form;
};

const QString kWelcome = QStringLiteral("Tovaly欢迎您！");

} // namespace

TEST_F(PlayerTest, OpeningByMarker)
{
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

TEST_F(PlayerTest, MarkerThatIsNoIntegerReachesTheReport)
{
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
    EXPECT_EQ(caption(), QString::fromUtf8("第1页")); // caption line unchanged
    EXPECT_EQ(form->ShockwaveFlash1->GetVariable("koj1"), "abc"); // the new movie stays loaded
}

TEST_F(PlayerTest, PageRanges)
{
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

TEST_F(PlayerTest, FromPageTwentyToAFiveFrameLesson)
{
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
    install(5, small);
    open(5);
    EXPECT_EQ(form->ScrollBar1->Max(), 4);
    EXPECT_EQ(form->ScrollBar1->Position(), 1);
    EXPECT_EQ(caption(), QString::fromUtf8("小1页"));
}

TEST_F(PlayerTest, NoPageClipIsRejectedWhenTheFailureIsRaised)
{
    LessonShape lesson;
    lesson.frames = 0;
    install(4, lesson);
    boxes.answers = {BoxAnswer::Yes};
    open(4);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "HRCHECK: ");
    EXPECT_EQ(boxes.boxes[1].kind, BoxKind::Warning);
    EXPECT_FALSE(form->ScrollBar1->isEnabled());
    EXPECT_EQ(caption(), kWelcome);
}

TEST_F(PlayerTest, FailedMagicTestUnloadsThePreviousLesson)
{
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
