/*
 * Runs the qevpack program, which wraps SWF movies into lesson containers, checks containers and
 * unwraps them. Each run is judged by its exit code, standard output and standard error. One test
 * wraps a placeholder movie written both plain and compressed, checks the container and unwraps it
 * to the movie with the rebuilt header. Another feeds it text, a missing file and wrong argument
 * lists. The last checks several files in one call. Exit code 0 means success, 1 a bad or
 * unreadable input, and 2 wrong arguments.
 */
#include "helpers.h"

#include "lessons/placeholder.h"
#include "store/container.h"
#include "swf/format/movie.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storetest;
namespace sf = swf::format;

namespace {

ProcessResult qevpack(const QStringList &args) {
    return runProgram(QStringLiteral(QEVPACK_PATH), args);
}

// Each test gets its own temporary folder, and path() names a file inside it.
class QevpackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    QString path(const char *name) const { return m_tmp.path() + "/" + name; }
    QTemporaryDir m_tmp;
};

} // namespace

TEST_F(QevpackTest, WrapCheckUnwrapRoundTrip) {
    const sf::Movie movie = lessons::placeholderMovie(lessons::placeholderLesson(9));
    ASSERT_TRUE(writeHostFile(path("plain.swf"), bytes(sf::writeMovie(movie, false))));
    ASSERT_TRUE(writeHostFile(path("packed.swf"), bytes(sf::writeMovie(movie, true))));

    // Both inputs must give a container that checks and unwraps to the tags of the plain movie, so
    // wrap does not depend on how the movie was stored.
    for (const char *input : {"plain.swf", "packed.swf"}) {
        SCOPED_TRACE(input);
        const ProcessResult wrap = qevpack({"wrap", path(input), path("lesson.qev")});
        ASSERT_EQ(wrap.exitCode, 0) << wrap.err.toStdString();
        // A successful wrap writes nothing to standard error.
        EXPECT_TRUE(wrap.err.isEmpty());

        const ProcessResult check = qevpack({"check", path("lesson.qev")});
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_TRUE(check.out.startsWith(path("lesson.qev") + ": ok: marker 9, 5 pages"))
            << check.out.toStdString();

        const ProcessResult unwrap = qevpack({"unwrap", path("lesson.qev"), path("back.swf")});
        ASSERT_EQ(unwrap.exitCode, 0) << unwrap.err.toStdString();
        const QByteArray back = readHostFile(path("back.swf"));
        // The unwrapped file equals the container with only its first ten bytes rebuilt, which is
        // the same movie the store builds.
        EXPECT_EQ(back, expectedMovie(readHostFile(path("lesson.qev"))));
        const auto parsed = sf::parseMovie(span(back));
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->tags, sf::parseMovie(sf::writeMovie(movie, false))->tags);
    }
}

TEST_F(QevpackTest, RefusesWhatIsNoMovieOrNoContainer) {
    ASSERT_TRUE(writeHostFile(path("notes.txt"), "these are no movie"));
    const ProcessResult wrap = qevpack({"wrap", path("notes.txt"), path("out.qev")});
    EXPECT_EQ(wrap.exitCode, 1);
    EXPECT_TRUE(wrap.err.contains("notes.txt: no SWF movie")) << wrap.err.toStdString();
    // A refused wrap leaves no output file behind.
    EXPECT_FALSE(QFile::exists(path("out.qev")));

    const ProcessResult unwrap = qevpack({"unwrap", path("notes.txt"), path("out.swf")});
    EXPECT_EQ(unwrap.exitCode, 1);
    EXPECT_TRUE(unwrap.err.contains("no lesson container")) << unwrap.err.toStdString();

    const ProcessResult missing = qevpack({"wrap", path("none.swf"), path("out.qev")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();

    // Usage errors exit with 2: no command at all, wrap without an output path, and check without
    // any file.
    EXPECT_EQ(qevpack({}).exitCode, 2);
    EXPECT_EQ(qevpack({"wrap", path("notes.txt")}).exitCode, 2);
    EXPECT_EQ(qevpack({"check"}).exitCode, 2);
}

TEST_F(QevpackTest, CheckPrintsOneLineAFileAndFailsIfAnyIsBad) {
    ASSERT_TRUE(
        writeHostFile(path("good.qev"), bytes(lessons::placeholderContainer(lessons::placeholderLesson(0)))));
    lessons::PlaceholderLesson noClip = lessons::placeholderLesson(1);
    noClip.clipName = "pages";
    ASSERT_TRUE(writeHostFile(path("noclip.qev"), bytes(lessons::placeholderContainer(noClip))));
    QByteArray broken = readHostFile(path("good.qev"));
    // Byte 7 is the second byte of the length field, so the field no longer matches the file while
    // the body stays intact.
    broken[7] = char(broken[7] + 1);
    ASSERT_TRUE(writeHostFile(path("length.qev"), broken));

    const ProcessResult r =
        qevpack({"check", path("good.qev"), path("noclip.qev"), path("length.qev"), path("gone.qev")});
    EXPECT_EQ(r.exitCode, 1);
    // Each file gets one line, in argument order, including the file that does not exist.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(path("good.qev") + ": ok: marker 0, 1 page,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(path("noclip.qev") + ": bad: no page clip")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(path("length.qev") + ": bad: the length field"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(path("gone.qev") + ": bad: cannot read")) << lines[3].toStdString();

    // The exit code reflects only the files named in that call.
    EXPECT_EQ(qevpack({"check", path("good.qev")}).exitCode, 0);
}
