// The swfplay program run headless as authors and scripts run it: its options, its warnings on
// standard error, its exit codes and its man page.
// Before any Qt header: Qt defines `emit` as a macro.
#include "fixtures/avm1_assembler.h"
#include "fixtures/lesson_movie.h"
#include "fixtures/movie_builder.h"

#include "store/container.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome swfplay(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt writes a notice to stderr, which the tests read.
    static const QTemporaryDir runtime;
    if (!env.contains("XDG_RUNTIME_DIR"))
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(SWFPLAY_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

struct Files {
    QTemporaryDir dir;
    QString write(const QString &name, const std::vector<std::uint8_t> &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return f.fileName();
    }
};

// Six frames, each tracing its number.
std::vector<std::uint8_t> sixFrames() {
    fixtures::MovieBuilder m(6, 100, 100, 12);
    for (int f = 1; f <= 6; ++f)
        m.doAction(Avm1Assembler().trace("frame " + std::to_string(f)).bytes()).showFrame();
    return m.bytes();
}

TEST(SwfplayProgram, PrintsItsVersion) {
    const Outcome r = swfplay({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("swfplay ") + SWFPLAY_VERSION);
}

TEST(SwfplayProgram, TheManPageNamesEveryOptionTheUsageNames) {
    const Outcome r = swfplay({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    QFile man(QString::fromUtf8(SWFPLAY_MAN_PAGE));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    // The page writes "\-\-size" for "--size".
    const QString page = QString::fromUtf8(man.readAll()).replace("\\-", "-");
    QSet<QString> options;
    for (const auto &m : QRegularExpression("--[a-z-]+").globalMatch(r.err + r.out))
        options.insert(m.captured());
    for (const char *expected : {"--size", "--native", "--allow-local", "--version", "--clock", "--lesson"})
        EXPECT_TRUE(options.contains(expected)) << expected;
    for (const QString &option : options)
        EXPECT_TRUE(
            page.contains(QRegularExpression("\\.B[IR]? " + QRegularExpression::escape(option) + "\\b")))
            << option.toStdString() << " has no entry in the man page";
    EXPECT_TRUE(page.contains("Full Screen") && page.contains("Mute") && page.contains("Pick"));
    EXPECT_TRUE(page.contains(".SH EXIT STATUS"));
}

TEST(SwfplayProgram, ATruncatedMovieWarnsPlaysWhatWasReadAndExitsThree) {
    Files files;
    auto bytes = sixFrames();
    const std::string mark = "frame 4";
    bytes.erase(std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end()) + 3, bytes.end());
    const QString movie = files.write("cut.swf", bytes);
    const Outcome r =
        swfplay({"--frames", "10", "--trace", "--get", "_framesloaded", "--get", "_totalframes", movie});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: truncated")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString("ends at byte %1 of").arg(bytes.size()))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("3 of 6 frames read")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("malformed action"));
    EXPECT_EQ(r.out, "frame 1\nframe 2\nframe 3\n_framesloaded=3\n_totalframes=6\n");
    // The whole movie: no warning, exit 0.
    const Outcome whole =
        swfplay({"--frames", "6", "--get", "_framesloaded", files.write("whole.swf", sixFrames())});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_TRUE(whole.err.isEmpty()) << whole.err.toStdString();
    EXPECT_EQ(whole.out, "_framesloaded=6\n");
}

TEST(SwfplayProgram, ALessonContainerPointsToTheLessonPreview) {
    Files files;
    const auto wrapped = store::wrapMovie(fixtures::lessonMovie({}));
    ASSERT_TRUE(wrapped.ok());
    const Outcome r = swfplay({"--frames", "1", files.write("lesson.qev", wrapped.container)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("not a SWF movie"));
    EXPECT_TRUE(r.err.contains("--lesson")) << r.err.toStdString();
}

// Frame 1 waits in a loop until getTimer() has passed 40 ms, then traces that it did; frame 2
// traces getTimer().
std::vector<std::uint8_t> timingMovie() {
    fixtures::MovieBuilder m(6, 100, 100, 10);
    Avm1Assembler a;
    a.label("wait").op(Code::GetTime).pushInt(40).op(Code::Less2).branchIf("wait");
    a.trace("waited");
    m.doAction(a.bytes()).showFrame();
    m.doAction(Avm1Assembler().op(Code::GetTime).op(Code::Trace).bytes()).showFrame();
    return m.bytes();
}

TEST(SwfplayProgram, ClockRealMakesGetTimerFollowTheWallClock) {
    Files files;
    const QString movie = files.write("timing.swf", timingMovie());
    // The frame clock stands still inside a frame: the loop never ends and the engine stops it.
    const Outcome frames = swfplay({"--frames", "2", "--trace", "--clock", "frames", movie});
    EXPECT_FALSE(frames.out.contains("waited")) << frames.out.toStdString();
    EXPECT_FALSE(frames.err.isEmpty());
    const Outcome byDefault = swfplay({"--frames", "2", "--trace", movie});
    EXPECT_EQ(byDefault.out, frames.out);
    // The wall clock moves on: the loop ends, and frame 2 comes after at least 40 ms.
    const Outcome real = swfplay({"--frames", "2", "--trace", "--clock", "real", movie});
    EXPECT_EQ(real.exitCode, 0) << real.err.toStdString();
    const QStringList lines = real.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << real.out.toStdString();
    EXPECT_EQ(lines[0], "waited");
    EXPECT_GE(lines[1].toDouble(), 40);
    EXPECT_EQ(swfplay({"--frames", "1", "--clock", "wall", movie}).exitCode, 2);
}

} // namespace
