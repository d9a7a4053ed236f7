/*
 * Maps paths at drive C's root to files in a per-user private directory, chosen on first use.
 * slot() opens a base under XDG_RUNTIME_DIR or ~/.cache, takes the first of 64 slots whose lock
 * file it can flock, and keeps the slot's directory descriptor and lock open from then on. Reads
 * and writes open single-component names relative to that descriptor with O_NOFOLLOW and refuse
 * anything but regular files. Failures throw stream exceptions carrying the system's reason, and
 * the test setters replace the base and the write call.
 */
#include "platform/files.h"

#include "platform/exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString g_baseOverride;
WriteFunction g_write;

struct Slot {
    QString dir;
    int dirFd = -1;
    int lockFd = -1;
};
// A dirFd of -1 means no slot has been chosen yet.
Slot g_slot;

QString sysReason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString defaultBase() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st {};
        // The runtime directory is used only if it is a directory owned by the effective user;
        // otherwise the home cache is used.
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            return QString::fromLocal8Bit(runtime) + QStringLiteral("/tovaly");
    }
    return QDir::homePath() + QStringLiteral("/.cache/tovaly");
}

// Makes `name` (under the directory `atFd`, or a path) a directory of ours with mode 0700, or
// refuses it; checked and changed through the descriptor it returns, so that nothing can be swapped
// in between.
int openPrivateDir(int atFd, const QString &name, const QString &shown) {
    const QByteArray p = QFile::encodeName(name);
    // EEXIST is tolerated; an existing entry is then checked through the descriptor.
    if (::mkdirat(atFd, p.constData(), 0700) != 0 && errno != EEXIST)
        throw EFCreateError(QStringLiteral("无法创建私有目录“%1”：%2").arg(shown, sysReason(errno)));
    const int fd =
        ::openat(atFd, p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before fstatat can overwrite it. O_NOFOLLOW makes the open fail on a
        // symlink, which the next lines report on their own.
        const int err = errno;
        struct stat st {};
        if (::fstatat(atFd, p.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw EFCreateError(QStringLiteral("拒绝使用私有目录“%1”：它是一个符号链接").arg(shown));
        if (err == ENOTDIR)
            throw EFCreateError(QStringLiteral("拒绝使用私有目录“%1”：它不是目录").arg(shown));
        throw EFCreateError(QStringLiteral("无法访问私有目录“%1”：%2").arg(shown, sysReason(err)));
    }
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = QStringLiteral("无法访问私有目录“%1”：%2").arg(shown, sysReason(errno));
    else if (!S_ISDIR(st.st_mode))
        refusal = QStringLiteral("拒绝使用私有目录“%1”：它不是目录").arg(shown);
    else if (st.st_uid != ::geteuid())
        refusal = QStringLiteral("拒绝使用私有目录“%1”：它不属于当前用户").arg(shown);
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        refusal = QStringLiteral("无法设置私有目录“%1”的权限：%2").arg(shown, sysReason(errno));
    if (!refusal.isEmpty()) {
        ::close(fd);
        throw EFCreateError(refusal);
    }
    return fd;
}

// A lock file of ours, held; -1 when the slot is taken by another reader or its lock file is not
// a plain file of ours (a symlink or a FIFO planted there): the caller tries the next slot.
int takeLock(int baseFd, const QString &name) {
    const QByteArray p = QFile::encodeName(name);
    const int fd =
        ::openat(baseFd, p.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    // LOCK_NB fails at once if another process holds the lock. The lock lasts while the descriptor
    // stays open in g_slot.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

const Slot &slot() {
    // A failed attempt leaves dirFd at -1, so the next call tries again.
    if (g_slot.dirFd >= 0)
        return g_slot;
    const QString base = g_baseOverride.isEmpty() ? defaultBase() : g_baseOverride;
    // The parent of the base (e.g. ~/.cache) may not exist yet.
    QDir().mkpath(QFileInfo(base).path());
    const int baseFd = openPrivateDir(AT_FDCWD, base, base);
    for (int k = 0; k < 64; ++k) {
        // Slot names run "c", "c-1", … "c-63", each with a ".lock" file in the base.
        const QString name = k == 0 ? QStringLiteral("c") : QStringLiteral("c-%1").arg(k);
        const int lockFd = takeLock(baseFd, name + QStringLiteral(".lock"));
        if (lockFd < 0)
            continue;
        const QString dir = base + u'/' + name;
        int dirFd = -1;
        // On failure, the lock and the base are closed before rethrowing, so the slot's lock is
        // released.
        try {
            dirFd = openPrivateDir(baseFd, name, dir);
        } catch (...) {
            ::close(lockFd);
            ::close(baseFd);
            throw;
        }
        ::close(baseFd);
        g_slot = {dir, dirFd, lockFd};
        return g_slot;
    }
    ::close(baseFd);
    throw EFCreateError(QStringLiteral("无法在“%1”中取得私有目录：同时运行的阅读器太多").arg(base));
}

// The file name under drive C's root, or empty when the path is not of that form.
QString rootFileName(const QString &drivePath) {
    // "C:\notes.txt" gives "notes.txt". Any number of leading separators is skipped, so "C:foo"
    // also gives "foo". "C:\", "C:\a\b" and "C:.." give empty.
    if (drivePath.size() < 3 || drivePath[1] != u':' || (drivePath[0] != u'c' && drivePath[0] != u'C'))
        return {};
    qsizetype i = 2;
    while (i < drivePath.size() && (drivePath[i] == u'/' || drivePath[i] == u'\\'))
        ++i;
    const QString name = drivePath.mid(i);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)))
        return {};
    return name;
}

QString requireName(const QString &drivePath, bool forCreate) {
    const QString name = rootFileName(drivePath);
    if (name.isEmpty()) {
        const QString msg = QStringLiteral("路径“%1”不是 C 盘根目录下的文件").arg(drivePath);
        if (forCreate)
            throw EFCreateError(msg);
        throw EFOpenError(msg);
    }
    return name;
}

ssize_t doWrite(int fd, const void *buf, size_t n) {
    return g_write ? g_write(fd, buf, n) : ::write(fd, buf, n);
}

} // namespace

QString DriveRootDirectory() {
    return slot().dir;
}

QString MapDrivePath(const QString &drivePath) {
    return slot().dir + u'/' + requireName(drivePath, false);
}

QByteArray ReadWholeFile(const QString &drivePath) {
    const QString name = requireName(drivePath, false);
    // Non-blocking: a FIFO planted under the name must not hang the reader on open.
    const int fd = ::openat(slot().dirFd, QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(QStringLiteral("无法打开文件“%1”：%2").arg(drivePath, sysReason(errno)));
    struct stat st {};
    // The type is checked after the non-blocking open, so a FIFO or device is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(QStringLiteral("无法打开文件“%1”：不是普通文件").arg(drivePath));
    }
    QByteArray data;
    // The reserve only uses the size as a hint; the loop reads until EOF whatever the size.
    data.reserve(static_cast<qsizetype>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int err = errno;
            ::close(fd);
            throw EReadError(QStringLiteral("读取文件“%1”失败：%2").arg(drivePath, sysReason(err)));
        }
        if (got == 0)
            break;
        data.append(buf, got);
    }
    ::close(fd);
    return data;
}

void WriteWholeFile(const QString &drivePath, const QByteArray &data) {
    const QString name = requireName(drivePath, true);
    const int fd = ::openat(slot().dirFd, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EFCreateError(QStringLiteral("无法创建文件“%1”：%2").arg(drivePath, sysReason(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        throw EFCreateError(QStringLiteral("无法创建文件“%1”：不是普通文件").arg(drivePath));
    }
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t put = doWrite(fd, p, static_cast<size_t>(left));
        if (put < 0 && errno == EINTR)
            continue;
        // A zero-byte write is reported as ENOSPC instead of looping forever.
        if (put <= 0) {
            const int err = put < 0 ? errno : ENOSPC;
            ::close(fd);
            throw EWriteError(QStringLiteral("写入文件“%1”失败：%2").arg(drivePath, sysReason(err)));
        }
        p += put;
        left -= put;
    }
    // Close errors are reported because a write error may show up only at close.
    if (::close(fd) != 0)
        throw EWriteError(QStringLiteral("写入文件“%1”失败：%2").arg(drivePath, sysReason(errno)));
}

bool DeleteDriveFile(const QString &drivePath) {
    // A bad path returns false instead of throwing. unlinkat with flags 0 removes a symlink itself
    // and never a directory.
    const QString name = rootFileName(drivePath);
    if (name.isEmpty())
        return false;
    return ::unlinkat(slot().dirFd, QFile::encodeName(name).constData(), 0) == 0;
}

bool DriveFileExists(const QString &drivePath) {
    const QString name = rootFileName(drivePath);
    if (name.isEmpty())
        return false;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes any entry count as existing, including a symlink or a directory.
    return ::fstatat(slot().dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void SetDriveBaseForTests(const QString &base) {
    // Closing the descriptors releases the lock. The reset makes the next slot() choose again
    // under the new base, and an empty base restores the default.
    if (g_slot.dirFd >= 0) {
        ::close(g_slot.dirFd);
        ::close(g_slot.lockFd);
    }
    g_slot = {};
    g_baseOverride = base;
}

void SetWriteFunctionForTests(WriteFunction write) {
    g_write = std::move(write);
}

} // namespace platform
