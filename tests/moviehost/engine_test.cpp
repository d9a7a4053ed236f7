// Before any Qt header: Qt defines `emit` as a macro.
#include "fixtures/avm1_assembler.h"
#include "fixtures/lesson_movie.h"
#include "fixtures/movie_builder.h"

#include "moviehost/tshockwaveflash.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;
using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

// obj.name = value, where obj is the variable `objectPath` ("_root", "_parent").
std::vector<std::uint8_t> setMember(const std::string &objectPath, const std::string &name,
                                    const std::string &value) {
    Avm1Assembler a;
    a.op(Code::Stop).push(objectPath).op(Code::GetVariable).push(name).push(value).op(Code::SetMember);
    return a.bytes();
}

// A lesson: koj1 = "7"; page clip koj2 with a blank cover and three pages, whose captions are set
// through _root, _parent and a slash path; page 1 shows a red square.
std::vector<std::uint8_t> lessonMovie() {
    fixtures::MovieBuilder m(6, 800, 600, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    const auto red = m.rectangle({0, 2000, 0, 2000}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
    fixtures::SpriteBuilder pages;
    pages.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
    pages.doAction(setMember("_root", "tt", "第一页"))
        .place(1, red, fixtures::scaled(1.0, 4000, 3000))
        .showFrame();
    pages.remove(1).doAction(setMember("_parent", "tt", "第二页\r第二行")).showFrame();
    pages.doAction(Avm1Assembler().op(Code::Stop).setVar("/:tt", "第三页").bytes()).showFrame();
    const auto clip = m.sprite(pages);
    m.doAction(Avm1Assembler().setVar("koj1", "7").bytes());
    m.place(1, clip, {}, std::string("koj2"));
    m.showFrame();
    return m.bytes(true);
}

// Root timeline of `frames` frames at 24 fps; a red square that moves right by `step` px a frame
// (0: it stays, and frame 1 loops on its own).
std::vector<std::uint8_t> squareMovie(int frames, int step) {
    fixtures::MovieBuilder m(6, 800, 600, 24);
    m.background(fixtures::rgb(0xFFFFFF));
    const auto red = m.rectangle({0, 2000, 0, 2000}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
    m.place(1, red, fixtures::scaled(1.0, 4000, 3000));
    m.showFrame();
    for (int f = 1; f < frames; ++f)
        m.move(1, fixtures::scaled(1.0, 4000 + f * step * 20, 3000)).showFrame();
    return m.bytes(true);
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct EngineTest : ::testing::Test {
    void SetUp() override { SetDriveBaseForTests(tmp.path() + "/private"); }
    void TearDown() override { SetDriveBaseForTests({}); }
    void load(const std::vector<std::uint8_t> &bytes) {
        WriteWholeFile("c:\\qevition0.tmp",
                       QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
        control.SetMovie("c:\\qevition0.tmp");
        DeleteDriveFile("c:\\qevition0.tmp");
    }
    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    MessageBoxScope scope{boxes};
    TShockwaveFlash control;
};

} // namespace

TEST_F(EngineTest, LessonContractAnswersAcrossGotosBothWays) {
    load(lessonMovie());
    EXPECT_EQ(control.GetVariable("koj1"), "7");
    EXPECT_EQ(control.TGetProperty("koj2", 5), "4");
    EXPECT_EQ(control.GetVariable("tt"), "");
    const struct {
        int frame;
        const char *caption;
    } steps[] = {{1, "第一页"}, {3, "第三页"}, {2, "第二页\r第二行"}, {1, "第一页"}, {3, "第三页"}};
    for (const auto &s : steps) {
        control.TGotoFrame("koj2", s.frame);
        EXPECT_EQ(control.GetVariable("tt"), QString::fromUtf8(s.caption)) << s.frame;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(EngineTest, Swf5LessonsSpeakTheSystemCodePage) {
    // A SWF 5 lesson carries its captions as GBK bytes, the reader's system code page; a SWF 6
    // one as UTF-8. Both come back as the same text.
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        fixtures::LessonShape lesson;
        lesson.version = version;
        lesson.captions = {"第一页", "第二页：电和磁", "笑😀"};
        load(fixtures::lessonMovie(lesson));
        EXPECT_EQ(control.GetVariable("koj1"), "7");
        for (int page = 1; page <= 2; ++page) {
            control.TGotoFrame("koj2", page);
            EXPECT_EQ(control.GetVariable("tt"), QString::fromStdString(lesson.captions[page - 1]));
        }
        // A character GBK lacks is '?' in the SWF 5 movie's bytes already, and the control's
        // default character for the SWF 6 one.
        control.TGotoFrame("koj2", 3);
        EXPECT_EQ(control.GetVariable("tt"), "笑?");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(EngineTest, MissingTargetsAndBadBytes) {
    load(lessonMovie());
    boxes.answers = {BoxAnswer::No};
    EXPECT_EQ(control.TGetProperty("nothere", 5), "");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    control.TGotoFrame("nothere", 3); // reports nothing
    control.TGotoFrame("koj2", 99);
    EXPECT_EQ(boxes.boxes.size(), 1u);

    std::vector<std::uint8_t> broken = lessonMovie();
    broken[0] = 'Q'; // no SWF signature
    EXPECT_THROW(load(broken), EOleException);
    EXPECT_THROW(load({'C', 'W', 'S', 6, 1, 0}), EOleException); // shorter than a header
    EXPECT_EQ(control.GetVariable("koj1"), "7");                 // the previous movie stays
}

TEST_F(EngineTest, PaintsThePageOnTheControlBackground) {
    load(lessonMovie());
    control.TGotoFrame("koj2", 1);
    QImage image(800, 600, QImage::Format_ARGB32);
    control.render(&image);
    // The square at (200, 150) to (300, 250) px; the movie's white background is replaced by black.
    EXPECT_EQ(QColor(image.pixel(250, 200)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(50, 50)), QColor(0, 0, 0));
    control.TGotoFrame("koj2", 2);
    image.fill(Qt::gray);
    control.render(&image);
    EXPECT_EQ(QColor(image.pixel(250, 200)), QColor(0, 0, 0));
}

TEST_F(EngineTest, RepaintsOnlyWhenThePictureChanges) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> movie;
        bool repaints;
    } cases[] = {
        {"one still frame looping", squareMovie(1, 0), false},
        {"frames that show the same", squareMovie(12, 0), false},
        {"a moving square", squareMovie(12, 10), true},
    };
    control.show();
    PaintCounter counter;
    control.installEventFilter(&counter);
    for (auto &c : cases) {
        counter.paints = 0;
        load(c.movie);
        // The first picture of the movie, however long a loaded machine takes to paint it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 60000)) << c.what;
        QTest::qWait(100);
        counter.paints = 0;
        if (c.repaints) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 60000)) << c.what;
        } else {
            QTest::qWait(400); // about ten frames at 24 fps
            EXPECT_EQ(counter.paints, 0) << c.what;
        }
    }
}

TEST_F(EngineTest, PaintsAtTheDevicePixelRatio) {
    // The square's right edge at 300 px: at twice the density a picture made at one pixel per
    // unit would be scaled up; ours keeps the edge between device pixels 599 and 600 and a
    // half-pixel step (x = 300.5) shows as one more red device pixel.
    fixtures::MovieBuilder m(6, 800, 600, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    const auto red = m.rectangle({0, 2010, 0, 2000}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
    m.place(1, red, fixtures::scaled(1.0, 4000, 3000));
    m.showFrame();
    load(m.bytes(true));
    QImage image(1600, 1200, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    control.render(&image);
    EXPECT_EQ(QColor(image.pixel(599, 400)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(600, 400)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(601, 400)), QColor(0, 0, 0)); // the control's background
    EXPECT_EQ(QColor(image.pixel(399, 400)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(image.pixel(400, 400)), QColor(255, 0, 0));
}
