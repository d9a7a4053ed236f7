/*
 * Checks how "c:" drive paths map into a per-user private directory under a base directory, and
 * that paths which would leave that directory are refused. It also checks that symlinks, FIFOs and
 * foreign-owned or loosely-moded directories are not used as found, that concurrent processes get
 * separate slots, and that write failures raise. DriveTest points the base at a fresh temporary
 * directory before each test and clears both test hooks afterwards, so no test sees another's base
 * or write function.
 */
#include "platform/exceptions.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        // The private base does not exist yet; the tests expect the first drive operation or
        // DriveRootDirectory to create it.
        m_base = m_tmp.path() + "/private";
        SetDriveBaseForTests(m_base);
    }
    void TearDown() override {
        // Both hooks are cleared with empty values so that a hook set by one test does not carry
        // into the next.
        SetWriteFunctionForTests({});
        SetDriveBaseForTests({});
    }
    QTemporaryDir m_tmp;
    QString m_base;
};

} // namespace

TEST_F(DriveTest, DrivePathsMapIntoAPrivateDirectory) {
    // The "//" and "\\" separators name the same drive root, as the reads below show.
    WriteWholeFile("c://mtemp.qev", "abc");
    WriteWholeFile("c:\\qevition0.tmp", "xyz");
    const QString root = DriveRootDirectory();
    EXPECT_TRUE(root.startsWith(m_base));
    struct stat st {};
    // lstat, so a symlinked root would report its own mode and not its target's.
    ASSERT_EQ(::lstat(QFile::encodeName(root).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(MapDrivePath("c://mtemp.qev"), root + "/mtemp.qev");
    // Neither the drive letter's case nor the separator's spelling changes which file is reached.
    EXPECT_EQ(ReadWholeFile("C:\\mtemp.qev"), QByteArray("abc"));
    EXPECT_EQ(ReadWholeFile("c:/qevition0.tmp"), QByteArray("xyz"));
    EXPECT_TRUE(DeleteDriveFile("c:\\qevition0.tmp"));
    // Deleting is not idempotent in its result: the second call finds nothing and returns false.
    EXPECT_FALSE(DeleteDriveFile("c:\\qevition0.tmp"));
    EXPECT_FALSE(DriveFileExists("c:\\qevition0.tmp"));
    // A missing file raises EFOpenError instead of reading as empty.
    EXPECT_THROW(ReadWholeFile("c:\\qevition0.tmp"), EFOpenError);
}

TEST_F(DriveTest, PathsOutsideTheRootAreRefused) {
    // The cases are another drive, a parent step, a subdirectory, a bare drive, a root without a
    // file name, a relative name and an absolute POSIX path; each must fail for read, write and
    // delete alike.
    for (const char *p : {"d:\\x.tmp", "c:\\..\\x", "c:\\a\\b", "c:", "c:\\", "mtemp.qev", "/etc/passwd"}) {
        EXPECT_THROW(ReadWholeFile(p), EFOpenError) << p;
        EXPECT_THROW(WriteWholeFile(p, "x"), EFCreateError) << p;
        EXPECT_FALSE(DeleteDriveFile(p)) << p;
    }
}

TEST_F(DriveTest, PlantedSymlinksAreNeverFollowed) {
    // A symlinked private directory is refused.
    const QString elsewhere = m_tmp.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // The base is replaced by a symlink before first use, so the private directory would resolve
    // elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(m_base).constData()), 0);
    EXPECT_THROW(WriteWholeFile("c://mtemp.qev", "x"), EFCreateError);
    // The refused write left nothing in the link's target.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // A symlinked file inside a good directory is neither written through nor read through.
    SetDriveBaseForTests(m_tmp.path() + "/good");
    // Writing a probe file creates the new root, so the symlink below can be planted inside it.
    WriteWholeFile("c://probe", "p");
    const QString victim = m_tmp.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret");
    }
    const QString planted = DriveRootDirectory() + "/mtemp.qev";
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
    EXPECT_THROW(WriteWholeFile("c://mtemp.qev", "overwritten"), EFCreateError);
    EXPECT_THROW(ReadWholeFile("c://mtemp.qev"), EFOpenError);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The victim still holds its old content, so the refused write did not truncate it through the
    // link.
    EXPECT_EQ(f.readAll(), QByteArray("secret"));
}

TEST_F(DriveTest, PlantedFifosAndLockLinksNeitherBlockNorAreUsed) {
    // A FIFO under a file's name is refused at once instead of blocking open() for a writer.
    WriteWholeFile("c://probe", "p");
    // Without the refusal, opening a FIFO for reading would wait for a writer and hang the test.
    const QByteArray fifo = QFile::encodeName(DriveRootDirectory() + "/mtemp.qev");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_THROW(ReadWholeFile("c://mtemp.qev"), EFOpenError);
    EXPECT_THROW(WriteWholeFile("c://mtemp.qev", "x"), EFCreateError);

    // A lock file that is a symlink (or a FIFO) is no slot of ours: the next slot is taken.
    const QString base = m_tmp.path() + "/planted";
    QDir().mkpath(base);
    ::chmod(QFile::encodeName(base).constData(), 0700);
    const QString victim = m_tmp.path() + "/victim.lock";
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(base + "/c.lock").constData()), 0);
    // The symlink takes the "c" slot and the FIFO takes "c-1", so the first usable slot is "c-2".
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/c-1.lock").constData(), 0600), 0);
    SetDriveBaseForTests(base);
    EXPECT_EQ(DriveRootDirectory(), base + "/c-2");
    // The lock symlink's dangling target was not created, so the lock file was not opened through
    // the link.
    EXPECT_FALSE(QFile::exists(victim));
}

TEST_F(DriveTest, ForeignOwnedDirectoryIsRefused) {
    // Changing a directory's owner needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory to another user";
    QDir().mkpath(m_base);
    // The directory is given to another uid and gid before DriveRootDirectory sees it.
    ASSERT_EQ(::chown(QFile::encodeName(m_base).constData(), 65534, 65534), 0);
    EXPECT_THROW(DriveRootDirectory(), EFCreateError);
}

TEST_F(DriveTest, LooseModeIsTightened) {
    QDir().mkpath(m_base);
    ::chmod(QFile::encodeName(m_base).constData(), 0777);
    DriveRootDirectory();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m_base).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DriveTest, TwoReadersAtOnceGetSeparateDirectories) {
    WriteWholeFile("c://mtemp.qev", "first reader");
    const QString mine = DriveRootDirectory();
    int fds[2];
    // The child reports its finding as text through the pipe, because assertions made in a forked
    // process are not seen by the parent's test run.
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child is a second reader: the first one still holds its slot.
        ::close(fds[0]);
        SetDriveBaseForTests(m_base);
        QByteArray answer;
        try {
            const QString dir = DriveRootDirectory();
            // "separate" needs both a different directory and no sight of the parent's file.
            answer = (dir != mine && !DriveFileExists("c://mtemp.qev")) ? "separate" : "shared";
        } catch (...) {
            answer = "error";
        }
        (void)!::write(fds[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The buffer is zero-filled and the read takes at most 15 bytes, so it stays NUL-terminated
    // for EXPECT_STREQ.
    char buf[16] = {};
    (void)!::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_STREQ(buf, "separate");
    // A later run of the same user gets the same directory back.
    SetDriveBaseForTests(m_base);
    EXPECT_EQ(DriveRootDirectory(), mine);
    // The file written at the start is still there, so the slot's contents outlive re-resolving
    // the root.
    EXPECT_EQ(ReadWholeFile("c://mtemp.qev"), QByteArray("first reader"));
}

TEST_F(DriveTest, FullDiskRaisesWriteError) {
    // Writes of up to 4 bytes succeed; the 100-byte write asks for more in one call and fails with
    // ENOSPC.
    SetWriteFunctionForTests([](int, const void *, size_t n) -> ssize_t {
        if (n > 4) {
            errno = ENOSPC;
            return -1;
        }
        return static_cast<ssize_t>(n);
    });
    EXPECT_THROW(WriteWholeFile("c://mtemp.qev", QByteArray(100, 'x')), EWriteError);
    // A write that reports 0 bytes makes no progress and must also raise EWriteError.
    SetWriteFunctionForTests([](int, const void *, size_t) -> ssize_t { return 0; });
    EXPECT_THROW(WriteWholeFile("c://mtemp.qev", QByteArray(100, 'x')), EWriteError);
}
