/*
 * Drives the lesson store on a drive C mapped into a temporary folder. StageLesson copies an
 * embedded lesson container to the staging file. BuildMovieFile turns that file into a numbered
 * movie file and shows its path in a caption, and DiscardMovieFile deletes the file and advances
 * the counter. The caption and counter fields carry over between calls, so order matters: a build
 * names its file after the current counter without changing it, and only a discard moves it on. A
 * replaceable write function simulates short writes and a full disk, and directories placed at
 * file names make file creation fail.
 */
#include "helpers.h"

#include "lessons/placeholder.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "store/contract.h"
#include "store/header.h"
#include "store/store.h"
#include "swf/format/movie.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace storetest;
using platform::DriveFileExists;
using platform::ReadWholeFile;
using platform::WriteWholeFile;
using store::BuildResult;

namespace {

// Drive path of the staging file that StageLesson writes and BuildMovieFile reads.
const QString kStaging = QStringLiteral("c://mtemp.qev");

// Movie file path for counter n, as it appears in the caption. n is negative after the counter
// wraps.
QString moviePath(qint64 n) {
    return QStringLiteral("c:\\qevition%1.tmp").arg(n);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        // Drive C resolves to a folder inside this test's temporary directory.
        platform::SetDriveBaseForTests(m_tmp.path() + "/private");
    }
    void TearDown() override {
        // Resets the write hook and the drive mapping, so a failing test does not leave them set
        // for the next one.
        platform::SetWriteFunctionForTests({});
        platform::SetDriveBaseForTests({});
    }
    // A file in drive C's root as a plain directory, so that creating the file fails.
    void blockWithDirectory(const QString &name) {
        ASSERT_TRUE(QDir(platform::DriveRootDirectory()).mkdir(name));
    }

    QTemporaryDir m_tmp;
    // Receives the movie path on each build and keeps it until the next one.
    store::CaptionStandIn m_label21;
    // Movie files are named after this counter, and only DiscardMovieFile advances it.
    std::int32_t m_counter = 0;
};

// write(2) on a disk with `room` bytes free: short writes, then ENOSPC.
platform::WriteFunction diskWithRoomFor(size_t room) {
    // Shared so that every copy of the returned function draws on the same remaining room. With
    // room 64, a 100-byte write puts 64 bytes and the next call fails with ENOSPC.
    auto left = std::make_shared<size_t>(room);
    return [left](int fd, const void *buf, size_t n) -> ssize_t {
        if (*left == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t put = ::write(fd, buf, std::min(n, *left));
        if (put > 0)
            *left -= static_cast<size_t>(put);
        return put;
    };
}

QByteArray lessonContainer(int number) {
    return bytes(lessons::placeholderContainer(lessons::placeholderLesson(number)));
}

} // namespace

TEST_F(StoreTest, ContainerBecomesMovieOfTheSameSizeDifferingOnlyInTheHeader) {
    const struct {
        const char *what;
        QByteArray container;
    } cases[] = {
        {"placeholder lesson", lessonContainer(9)},
        {"header only", container({}, 10)},
        {"length field larger than the file", container(QByteArray(1000, 'x'), 0xFFFFFFFF)},
        {"length field zero", container("\x01\x02\x03", 0)},
        {"magic repeated in the body", container("QEVKOJQEVKOJ", 22)},
    };
    // Each case builds at the current counter and then discards, so the five cases use movie files
    // 0 to 4 and end with the counter at 5.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(kStaging, c.container);
        ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
        const QString path = moviePath(m_counter);
        EXPECT_EQ(m_label21.caption(), path);
        const QByteArray movie = ReadWholeFile(path);
        // The length field's value is never used for size: the movie keeps the staged size even
        // when the field says 0 or 0xFFFFFFFF.
        EXPECT_EQ(movie.size(), c.container.size());
        EXPECT_EQ(movie, expectedMovie(c.container));
        EXPECT_EQ(movie.mid(4, 4), c.container.mid(6, 4)) << "length field copied unchanged";
        EXPECT_FALSE(DriveFileExists(kStaging)) << "staging file deleted once read";

        store::DiscardMovieFile(m_label21, m_counter);
        EXPECT_FALSE(DriveFileExists(path));
        EXPECT_EQ(m_label21.caption(), path) << "the caption keeps the deleted file's path";
    }
    EXPECT_EQ(m_counter, 5);
}

TEST_F(StoreTest, RebuiltLessonIsAPlayableCompressedMovie) {
    WriteWholeFile(kStaging, lessonContainer(12));
    ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
    const QByteArray movie = ReadWholeFile(m_label21.caption());
    const auto parsed = swf::format::parseMovie(span(movie));
    ASSERT_TRUE(parsed.ok()) << parsed.error().what;
    EXPECT_EQ(parsed->header.compression, swf::format::Compression::Zlib);
    EXPECT_EQ(parsed->header.version, 6);
    EXPECT_TRUE(parsed->warnings.empty());
    const store::ContractCheck lesson = store::checkLessonContract(span(movie));
    EXPECT_TRUE(lesson.ok());
    EXPECT_EQ(lesson.marker, "12");
}

TEST_F(StoreTest, NoLessonContainerLeavesStagingFileAndWritesNoMovie) {
    // A valid 50-byte container, ten header bytes plus a 40-byte body. Each case below breaks it
    // in one way or is too short.
    const QByteArray good = container(QByteArray(40, 'b'), 50);
    const struct {
        const char *what;
        QByteArray staged;
    } cases[] = {
        {"magic in lower case", "qevkoj" + good.mid(6)},
        {"magic at offset 1", " " + good},
        {"last magic byte differs", "QEVKOX" + good.mid(6)},
        {"a compressed movie, not wrapped", expectedMovie(good)},
        {"empty", ""},
        {"one byte", "Q"},
        {"magic only", "QEVKOJ"},
        {"nine bytes", "QEVKOJ\x01\x02\x03"},
    };
    // A caption and counter left from an earlier movie, to show that a rejected file changes
    // neither.
    m_label21.setCaption(moviePath(6));
    m_counter = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(kStaging, c.staged);
        // The magic must be exactly these six upper-case bytes at offset 0, followed by a
        // four-byte length field. Nine bytes are therefore rejected even when the magic matches.
        EXPECT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::NoLessonContainer);
        EXPECT_EQ(ReadWholeFile(kStaging), c.staged);
        EXPECT_FALSE(DriveFileExists(moviePath(7)));
        EXPECT_EQ(m_label21.caption(), moviePath(6));
        EXPECT_EQ(m_counter, 7);
        // The magic test on exactly the staged bytes (heap-allocated to their size) reads nothing past them.
        auto exact = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(c.staged.size()) + 0);
        std::copy(c.staged.begin(), c.staged.end(), exact.get());
        EXPECT_FALSE(store::isLessonContainer(exact.get(), static_cast<std::size_t>(c.staged.size())));
    }
}

TEST_F(StoreTest, CounterAdvancesOnlyForMoviesHandedToThePlayer) {
    const QByteArray a = lessonContainer(1), b = lessonContainer(4), bad = "qevkoj" + a.mid(6);
    // The player taking the movie is modelled by discarding it, which is the only step that
    // advances the counter.
    auto open = [&](const QByteArray &staged, bool playerTakesIt) {
        WriteWholeFile(kStaging, staged);
        const BuildResult r = store::BuildMovieFile(m_label21, m_counter);
        if (r == BuildResult::MovieFile && playerTakesIt)
            store::DiscardMovieFile(m_label21, m_counter);
        return r;
    };

    ASSERT_EQ(open(a, true), BuildResult::MovieFile);
    EXPECT_EQ(m_label21.caption(), moviePath(0));
    ASSERT_EQ(open(a, true), BuildResult::MovieFile) << "the same lesson again";
    EXPECT_EQ(m_label21.caption(), moviePath(1));
    EXPECT_EQ(m_counter, 2);

    // A rejected file changes neither the counter nor the caption.
    ASSERT_EQ(open(bad, true), BuildResult::NoLessonContainer);
    EXPECT_EQ(m_counter, 2);
    EXPECT_EQ(m_label21.caption(), moviePath(1));

    ASSERT_EQ(open(b, false), BuildResult::MovieFile) << "the player refuses the movie";
    EXPECT_EQ(m_label21.caption(), moviePath(2));
    EXPECT_EQ(m_counter, 2);
    EXPECT_EQ(ReadWholeFile(moviePath(2)), expectedMovie(b)) << "the refused movie stays on disk";

    // The refused movie did not advance the counter, so this build reuses name 2 and overwrites
    // the refused file. The discard then deletes it and moves the counter to 3.
    ASSERT_EQ(open(a, true), BuildResult::MovieFile) << "writes the refused movie's name again";
    EXPECT_EQ(m_label21.caption(), moviePath(2));
    EXPECT_FALSE(DriveFileExists(moviePath(2)));
    EXPECT_EQ(m_counter, 3);
}

TEST_F(StoreTest, MovieFileLeftFromAnEarlierRunIsOverwritten) {
    // The old file at name 0 is longer than the new movie, so the build must replace it completely
    // rather than write over its start.
    WriteWholeFile(moviePath(0), QByteArray(5000, 'o'));
    const QByteArray c = lessonContainer(0);
    WriteWholeFile(kStaging, c);
    ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
    EXPECT_EQ(ReadWholeFile(moviePath(0)), expectedMovie(c));
}

TEST_F(StoreTest, StageLessonCopiesTheResourceFoundWithoutRegardToCase) {
    WriteWholeFile(kStaging, QByteArray(100000, 's')); // an older, longer staging file is replaced
    const struct {
        const char *name;
        int number;
    } cases[] = {{"ttkoj155", 155}, {"TTKOJ155", 155}, {"TtKoJ0", 0}, {"ttkoj296", 296}, {"ttkoj1", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store::StageLesson(c.name);
        const QByteArray staged = ReadWholeFile(kStaging);
        EXPECT_EQ(staged, readHostFile(QStringLiteral(LESSON_DIR "/TTKOJ%1.qev").arg(c.number)));
        // The resource group is found whatever the case of its name.
        EXPECT_EQ(staged, platform::FindResource("AAA", QStringLiteral("TTKOJ%1").arg(c.number)));
    }
    // Only the last staged lesson remains, and it builds into a movie that meets the lesson
    // contract.
    ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
    EXPECT_TRUE(store::checkLessonContract(span(ReadWholeFile(m_label21.caption()))).ok());
}

TEST_F(StoreTest, StagingFailuresRaiseThePlatformErrors) {
    // No such resource: nothing is written, an earlier staging file stays.
    WriteWholeFile(kStaging, "earlier");
    // Names that find no resource raise without touching the staging file.
    for (const char *name : {"ttkoj2", "ttkoj297", "ttkoj", "mtemp"})
        EXPECT_THROW(store::StageLesson(name), platform::EResNotFound) << name;
    EXPECT_EQ(ReadWholeFile(kStaging), QByteArray("earlier"));

    // Full disk: the write error, and the part written so far is left.
    platform::SetWriteFunctionForTests(diskWithRoomFor(64));
    EXPECT_THROW(store::StageLesson("ttkoj9"), platform::EWriteError);
    platform::SetWriteFunctionForTests({});
    // The bytes that fit stay in the staging file, and the store does not delete it.
    EXPECT_EQ(ReadWholeFile(kStaging), platform::FindResource("aaa", "ttkoj9").left(64));

    // The staging file cannot be created.
    platform::DeleteDriveFile(kStaging);
    // A directory with the staging file's name makes creating the file fail.
    blockWithDirectory("mtemp.qev");
    EXPECT_THROW(store::StageLesson("ttkoj9"), platform::EFCreateError);
}

TEST_F(StoreTest, WritesAreCompleteDespiteShortWrites) {
    platform::SetWriteFunctionForTests(
        [](int fd, const void *buf, size_t n) -> ssize_t { return ::write(fd, buf, n < 7 ? n : 7); });
    store::StageLesson("ttkoj13");
    const QByteArray c = platform::FindResource("aaa", "ttkoj13");
    EXPECT_EQ(ReadWholeFile(kStaging), c);
    ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
    EXPECT_EQ(ReadWholeFile(moviePath(0)), expectedMovie(c));
}

TEST_F(StoreTest, MissingStagingFileRaisesOpenErrorAndChangesNothing) {
    m_label21.setCaption(moviePath(3));
    m_counter = 4;
    // Opening the staging file fails first: the caption, the counter and the movie folder all stay
    // as they were.
    EXPECT_THROW(store::BuildMovieFile(m_label21, m_counter), platform::EFOpenError);
    EXPECT_EQ(m_label21.caption(), moviePath(3));
    EXPECT_EQ(m_counter, 4);
    EXPECT_FALSE(DriveFileExists(moviePath(4)));
}

TEST_F(StoreTest, MovieFileFailuresLeaveNewPathAndNoStagingFile) {
    const struct {
        const char *what;
        bool fullDisk;
    } cases[] = {{"cannot be created", false}, {"disk full", true}};
    const QByteArray c = lessonContainer(20);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // A caption that names no movie, so the switch to the new path is visible.
        m_label21.setCaption("Label21");
        WriteWholeFile(kStaging, c);
        if (k.fullDisk)
            platform::SetWriteFunctionForTests(diskWithRoomFor(100));
        else
            blockWithDirectory(QStringLiteral("qevition%1.tmp").arg(m_counter));
        // Either way the staging file is gone afterwards, and the caption holds the path the store
        // tried to write.
        if (k.fullDisk)
            EXPECT_THROW(store::BuildMovieFile(m_label21, m_counter), platform::EWriteError);
        else
            EXPECT_THROW(store::BuildMovieFile(m_label21, m_counter), platform::EFCreateError);
        platform::SetWriteFunctionForTests({});
        EXPECT_FALSE(DriveFileExists(kStaging));
        EXPECT_EQ(m_label21.caption(), moviePath(m_counter));
        // The blocking directory stays in place, so the next case must use another name.
        ++m_counter; // next case on a fresh name
    }
    EXPECT_EQ(m_counter, 2);
}

TEST_F(StoreTest, DiscardIgnoresAFailedDeletionAndWrapsAtTheEndOfTheRange) {
    // Deleting a file that does not exist is ignored, and the counter still advances.
    m_label21.setCaption(moviePath(5)); // never written
    m_counter = 5;
    store::DiscardMovieFile(m_label21, m_counter);
    EXPECT_EQ(m_counter, 6);

    m_label21.setCaption("Label21"); // before the first movie: names no file
    store::DiscardMovieFile(m_label21, m_counter);
    EXPECT_EQ(m_counter, 7);

    // The counter wraps from INT32_MAX to INT32_MIN, and the next movie name carries the negative
    // number.
    m_counter = INT32_MAX;
    store::DiscardMovieFile(m_label21, m_counter);
    EXPECT_EQ(m_counter, INT32_MIN);
    // A 14-byte container whose length field matches its size.
    WriteWholeFile(kStaging, container("abcd", 14));
    ASSERT_EQ(store::BuildMovieFile(m_label21, m_counter), BuildResult::MovieFile);
    EXPECT_EQ(m_label21.caption(), QStringLiteral("c:\\qevition-2147483648.tmp"));
    EXPECT_TRUE(DriveFileExists(m_label21.caption()));
}

TEST_F(StoreTest, LabelCaptionKeepsThePathInTheLabel) {
    // Any type with Caption and SetCaption will do, since LabelCaption reads and writes the path
    // through those two methods.
    struct Label {
        QString Caption() const { return m_caption; }
        void SetCaption(const QString &c) { m_caption = c; }
        QString m_caption = QStringLiteral("Label21");
    } label21;
    store::LabelCaption caption(&label21);
    WriteWholeFile(kStaging, lessonContainer(30));
    ASSERT_EQ(store::BuildMovieFile(caption, m_counter), BuildResult::MovieFile);
    EXPECT_EQ(label21.Caption(), moviePath(0));
    store::DiscardMovieFile(caption, m_counter);
    EXPECT_FALSE(DriveFileExists(moviePath(0)));
    EXPECT_EQ(m_counter, 1);
}
