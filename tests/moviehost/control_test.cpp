/*
 * Tests the TShockwaveFlash control against FakeEngine, whose loaded bytes, variables and recorded
 * calls each test sets and reads. The fixture points the drive base at a temporary directory so
 * that "c:\\" paths are real files there, and installs scripted message boxes so that question
 * boxes are answered by the test and recorded. The tests cover the stored default settings,
 * SetMovie reading the file whole and keeping the previous movie on failure, values coming back
 * through the code page, the question box that a failed read raises, and the behaviour without a
 * movie.
 */
#include "moviehost/tshockwaveflash.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace platform;

namespace {

// An engine whose answers the test sets.
class FakeEngine : public moviehost::MovieEngine {
public:
    // Accepts only bytes with an FWS or CWS signature, like a real engine that refuses other
    // files.
    bool load(const QByteArray &bytes, QString &error) override {
        if (!bytes.startsWith("FWS") && !bytes.startsWith("CWS")) {
            error = "no SWF signature";
            return false;
        }
        movie = bytes;
        return true;
    }
    void unload() override { movie.clear(); }
    bool hasMovie() const override { return !movie.isEmpty(); }
    // Every asked path is recorded; an unknown name gives an empty string, while a name mapped to
    // nullopt gives nullopt, which the tests use as a failed read.
    std::optional<QString> getVariable(const QString &path) override {
        asked.push_back(path);
        auto it = vars.find(path);
        if (it == vars.end())
            return QString();
        return it->second;
    }
    void gotoFrame(const QString &target, int frame) override {
        gotos.push_back(target + ":" + QString::number(frame));
    }
    // Only property 5 of koj2 has an answer; every other target or property fails with nullopt.
    std::optional<QString> getProperty(const QString &target, int property) override {
        if (target != "koj2" || property != 5)
            return std::nullopt;
        return QStringLiteral("12");
    }
    double frameRate() const override { return 12; }
    bool advance() override { return false; }
    bool needsRepaint() const override { return false; }
    void paint(QPainter &, const QRectF &, const QColor &) override {}

    QByteArray movie;
    std::map<QString, std::optional<QString>> vars;
    std::vector<QString> asked;
    std::vector<QString> gotos;
};

// SetUp keeps a raw pointer to the engine before the control takes ownership, so tests can inspect
// it; TearDown restores the default drive base.
struct ControlTest : ::testing::Test {
    void SetUp() override {
        SetDriveBaseForTests(tmp.path() + "/private");
        auto e = std::make_unique<FakeEngine>();
        engine = e.get();
        control = std::make_unique<TShockwaveFlash>(nullptr, std::move(e));
    }
    void TearDown() override { SetDriveBaseForTests({}); }
    void loadMovie(const QByteArray &bytes) {
        WriteWholeFile("c:\\qevition0.tmp", bytes);
        control->SetMovie("c:\\qevition0.tmp");
    }
    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    // Declared after boxes so the scope is built after and destroyed before the boxes it installs.
    MessageBoxScope scope{boxes};
    FakeEngine *engine = nullptr;
    std::unique_ptr<TShockwaveFlash> control;
};

} // namespace

TEST_F(ControlTest, StoredSettings) {
    EXPECT_EQ(control->size(), QSize(800, 600));
    EXPECT_EQ(control->ScaleMode, "ShowAll");
    EXPECT_EQ(control->Quality, "High");
    EXPECT_EQ(control->BGColor, "000000");
    EXPECT_EQ(control->WindowMode, "Window");
}

// Deleting the file right after SetMovie and still finding the bytes in the engine shows the file
// was read whole when the movie was set; "#0#0" unloads it.
TEST_F(ControlTest, PutMovieReadsTheFileWholeAndReplacesTheMovie) {
    loadMovie("FWS\x06first");
    EXPECT_TRUE(DeleteDriveFile("c:\\qevition0.tmp"));
    EXPECT_EQ(engine->movie, QByteArray("FWS\x06first"));
    loadMovie("CWS\x06second");
    EXPECT_EQ(engine->movie, QByteArray("CWS\x06second"));
    control->SetMovie("#0#0");
    EXPECT_FALSE(engine->hasMovie());
}

// The cases are a missing drive file, a file without SWF signature and a path outside the drive;
// each must raise with the file name in the message, leave the first movie loaded and show no box.
TEST_F(ControlTest, FailedPutRaisesOleExceptionAndKeepsThePreviousMovie) {
    loadMovie("FWS\x06kept");
    const struct {
        QByteArray bytes;
        const char *path;
    } cases[] = {
        {"", "c:\\missing.tmp"}, {"QEVKOJ-not-a-movie", "c:\\qevition0.tmp"}, {"", "/nonexistent/x.swf"}};
    for (const auto &c : cases) {
        if (!c.bytes.isEmpty())
            WriteWholeFile(c.path, c.bytes);
        try {
            control->SetMovie(c.path);
            ADD_FAILURE() << c.path;
        } catch (const EOleException &e) {
            EXPECT_TRUE(e.Message().contains(QString(c.path).section('\\', -1).section('/', -1)))
                << e.Message().toStdString();
            EXPECT_EQ(e.ErrorCode(), TShockwaveFlash::kFailureCode);
        }
        EXPECT_EQ(engine->movie, QByteArray("FWS\x06kept"));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The emoji comes back as "?" while the CJK text, € and the line break survive, and an undefined
// name reads as an empty string.
TEST_F(ControlTest, VariablesComeBackThroughTheCodePage) {
    loadMovie("FWS\x06m");
    engine->vars["koj1"] = QString("7");
    engine->vars["tt"] = QString::fromUtf8("第一页\r\n欢迎 € 😀");
    EXPECT_EQ(control->GetVariable("koj1"), "7");
    EXPECT_EQ(control->GetVariable("tt"), QString::fromUtf8("第一页\r\n欢迎 € ?"));
    EXPECT_EQ(control->GetVariable("undefinedName"), "");
    EXPECT_EQ(control->TGetProperty("koj2", 5), "12");
    control->TGotoFrame("koj2", 3);
    EXPECT_EQ(engine->gotos, std::vector<QString>{"koj2:3"});
    EXPECT_TRUE(boxes.boxes.empty());
}

// For each answer, one GetVariable and one TGetProperty call must show exactly one YesNoCancel
// box; Yes and Cancel raise an exception whose message omits the box's prompt, and No continues
// with an empty result.
TEST_F(ControlTest, FailedReadsAskTheQuestionBox) {
    loadMovie("FWS\x06m");
    engine->vars["tt"] = std::nullopt;
    const struct {
        BoxAnswer answer;
        bool raises;
    } cases[] = {{BoxAnswer::Yes, true}, {BoxAnswer::No, false}, {BoxAnswer::Cancel, true}};
    for (const auto &c : cases) {
        for (int call = 0; call < 2; ++call) {
            boxes.boxes.clear();
            boxes.answers = {c.answer};
            QString result = "untouched";
            bool raised = false;
            try {
                result = call == 0 ? control->GetVariable("tt") : control->TGetProperty("nothere", 5);
            } catch (const EOleException &e) {
                raised = true;
                EXPECT_EQ(e.ErrorCode(), TShockwaveFlash::kFailureCode);
                EXPECT_FALSE(e.Message().contains("Press"));
                EXPECT_TRUE(e.Message().startsWith(call == 0 ? "'GetVariable': " : "'TGetProperty': "));
            }
            EXPECT_EQ(raised, c.raises);
            if (!c.raises) {
                EXPECT_EQ(result, "");
            }
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].caption, "HRCHECK: ");
            EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::YesNoCancel);
            EXPECT_TRUE(boxes.boxes[0].text.endsWith(
                "\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug"));
        }
    }
}

// Without a movie both reads fail, show one box each and return an empty string after the scripted
// No, while TGotoFrame shows no box and never reaches the engine.
TEST_F(ControlTest, WithoutMovieReadsFailAndGotoIsSilent) {
    boxes.answers = {BoxAnswer::No, BoxAnswer::No};
    EXPECT_EQ(control->GetVariable("koj1"), "");
    EXPECT_EQ(control->TGetProperty("koj2", 5), "");
    control->TGotoFrame("koj2", 1);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(engine->gotos.empty());
}
