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
Slot g_slot;

QString sysReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString defaultBase()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st {};
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            return QString::fromLocal8Bit(runtime) + QStringLiteral("/tovaly");
    }
    return QDir::homePath() + QStringLiteral("/.cache/tovaly");
}

// Makes `path` a directory of ours with mode 0700, or refuses it.
void ensurePrivateDir(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        throw EFCreateError(QStringLiteral("无法创建私有目录“%1”：%2").arg(path, sysReason(errno)));
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        throw EFCreateError(QStringLiteral("无法访问私有目录“%1”：%2").arg(path, sysReason(errno)));
    if (S_ISLNK(st.st_mode))
        throw EFCreateError(QStringLiteral("拒绝使用私有目录“%1”：它是一个符号链接").arg(path));
    if (!S_ISDIR(st.st_mode))
        throw EFCreateError(QStringLiteral("拒绝使用私有目录“%1”：它不是目录").arg(path));
    if (st.st_uid != ::geteuid())
        throw EFCreateError(QStringLiteral("拒绝使用私有目录“%1”：它不属于当前用户").arg(path));
    if ((st.st_mode & 07777) != 0700 && ::chmod(p.constData(), 0700) != 0)
        throw EFCreateError(QStringLiteral("无法设置私有目录“%1”的权限：%2").arg(path, sysReason(errno)));
}

const Slot &slot()
{
    if (g_slot.dirFd >= 0)
        return g_slot;
    const QString base = g_baseOverride.isEmpty() ? defaultBase() : g_baseOverride;
    // The parent of the base (e.g. ~/.cache) may not exist yet.
    QDir().mkpath(QFileInfo(base).path());
    ensurePrivateDir(base);
    for (int k = 0; k < 64; ++k) {
        const QString name = k == 0 ? QStringLiteral("c") : QStringLiteral("c-%1").arg(k);
        const QByteArray lockPath = QFile::encodeName(base + u'/' + name + QStringLiteral(".lock"));
        const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd < 0)
            throw EFCreateError(QStringLiteral("无法创建锁文件“%1”：%2")
                                    .arg(QFile::decodeName(lockPath), sysReason(errno)));
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd); // another reader of this user holds the slot
            continue;
        }
        const QString dir = base + u'/' + name;
        try {
            ensurePrivateDir(dir);
        } catch (...) {
            ::close(lockFd);
            throw;
        }
        const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0) {
            const int err = errno;
            ::close(lockFd);
            throw EFCreateError(QStringLiteral("无法打开私有目录“%1”：%2").arg(dir, sysReason(err)));
        }
        g_slot = {dir, dirFd, lockFd};
        return g_slot;
    }
    throw EFCreateError(QStringLiteral("无法在“%1”中取得私有目录：同时运行的阅读器太多").arg(base));
}

// The file name under drive C's root, or empty when the path is not of that form.
QString rootFileName(const QString &drivePath)
{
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

QString requireName(const QString &drivePath, bool forCreate)
{
    const QString name = rootFileName(drivePath);
    if (name.isEmpty()) {
        const QString msg = QStringLiteral("路径“%1”不是 C 盘根目录下的文件").arg(drivePath);
        if (forCreate)
            throw EFCreateError(msg);
        throw EFOpenError(msg);
    }
    return name;
}

ssize_t doWrite(int fd, const void *buf, size_t n) { return g_write ? g_write(fd, buf, n) : ::write(fd, buf, n); }

} // namespace

QString DriveRootDirectory() { return slot().dir; }

QString MapDrivePath(const QString &drivePath) { return slot().dir + u'/' + requireName(drivePath, false); }

QByteArray ReadWholeFile(const QString &drivePath)
{
    const QString name = requireName(drivePath, false);
    const int fd = ::openat(slot().dirFd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(QStringLiteral("无法打开文件“%1”：%2").arg(drivePath, sysReason(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(QStringLiteral("无法打开文件“%1”：不是普通文件").arg(drivePath));
    }
    QByteArray data;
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

void WriteWholeFile(const QString &drivePath, const QByteArray &data)
{
    const QString name = requireName(drivePath, true);
    const int fd = ::openat(slot().dirFd, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EFCreateError(QStringLiteral("无法创建文件“%1”：%2").arg(drivePath, sysReason(errno)));
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t put = doWrite(fd, p, static_cast<size_t>(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int err = put < 0 ? errno : ENOSPC;
            ::close(fd);
            throw EWriteError(QStringLiteral("写入文件“%1”失败：%2").arg(drivePath, sysReason(err)));
        }
        p += put;
        left -= put;
    }
    if (::close(fd) != 0)
        throw EWriteError(QStringLiteral("写入文件“%1”失败：%2").arg(drivePath, sysReason(errno)));
}

bool DeleteDriveFile(const QString &drivePath)
{
    const QString name = rootFileName(drivePath);
    if (name.isEmpty())
        return false;
    return ::unlinkat(slot().dirFd, QFile::encodeName(name).constData(), 0) == 0;
}

bool DriveFileExists(const QString &drivePath)
{
    const QString name = rootFileName(drivePath);
    if (name.isEmpty())
        return false;
    struct stat st {};
    return ::fstatat(slot().dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void SetDriveBaseForTests(const QString &base)
{
    if (g_slot.dirFd >= 0) {
        ::close(g_slot.dirFd);
        ::close(g_slot.lockFd);
    }
    g_slot = {};
    g_baseOverride = base;
}

void SetWriteFunctionForTests(WriteFunction write) { g_write = std::move(write); }

} // namespace platform
