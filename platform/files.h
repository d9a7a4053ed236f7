#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace platform {

// The reader names its files in drive form ("c://mtemp.qev", "c:\qevition0.tmp"). Drive C's root
// is a private per-user directory: mode 0700, owned by the user, never a symlink. Each running
// reader holds a lock on its own slot of that directory, so two readers of one user never share
// files. Only a plain file name directly under the root is accepted.

// The directory standing for drive C's root of this process; created and checked on first use.
// Raises EFCreateError when it cannot be made or is refused (a symlink, another owner).
QString DriveRootDirectory();

// The host path for a drive path; raises EFOpenError for paths outside drive C's root.
QString MapDrivePath(const QString &drivePath);

// Whole-file operations on drive paths, never following symlinks.
QByteArray ReadWholeFile(const QString &drivePath);                    // EFOpenError, EReadError
void WriteWholeFile(const QString &drivePath, const QByteArray &data); // EFCreateError, EWriteError
bool DeleteDriveFile(const QString &drivePath);                        // false when nothing was deleted
bool DriveFileExists(const QString &drivePath);

// Tests: where the private directories are made (instead of the user's runtime or cache
// directory), and a stand-in for write(2) to simulate a full disk. An empty base restores the default.
void SetDriveBaseForTests(const QString &base);
using WriteFunction = std::function<ssize_t(int fd, const void *buf, size_t count)>;
void SetWriteFunctionForTests(WriteFunction write);

} // namespace platform
