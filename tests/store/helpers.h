// Byte helpers shared by the store tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace storetest {

// "QEVKOJ", the length field, then the body.
inline QByteArray container(const QByteArray &body, std::uint32_t lengthField) {
    // Lays out six magic bytes, then the length field with its least significant byte first, then
    // the body. For example, lengthField 50 gives 0x32, 0, 0, 0 after the magic. The field is
    // written as given, so tests can make it disagree with the body's real size.
    QByteArray c("QEVKOJ");
    for (int i = 0; i < 4; ++i)
        c.append(static_cast<char>(lengthField >> (8 * i)));
    return c + body;
}

// The movie the store must make of a container: bytes 0-9 rebuilt, the rest unchanged.
inline QByteArray expectedMovie(const QByteArray &c) {
    // Starting from a copy keeps the container's size and every byte from offset 10 on. The length
    // field moves from bytes 6-9 to bytes 4-7, between the four rebuilt bytes before it and the
    // two after it.
    QByteArray m = c;
    m[0] = 'C';
    m[1] = 'W';
    m[2] = 'S';
    m[3] = 6;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = c[6 + i];
    m[8] = char(0x78);
    m[9] = char(0x9C);
    return m;
}

inline QByteArray bytes(const std::vector<std::uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<qsizetype>(v.size()));
}

inline std::vector<std::uint8_t> vec(const QByteArray &b) {
    return {b.begin(), b.end()};
}

// The span points into b's own buffer, so it is usable only while b lives unchanged.
inline std::span<const std::uint8_t> span(const QByteArray &b) {
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), static_cast<std::size_t>(b.size())};
}

inline QByteArray readHostFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeHostFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

struct ProcessResult {
    int exitCode = -1; // -1: crashed or did not finish
    QString out, err;
};

inline ProcessResult runProgram(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    // If the program has not finished within 60 seconds, the result keeps exitCode -1 and empty
    // output.
    if (!p.waitForFinished(60000))
        return r;
    // A crash also gives -1, but unlike a timeout its output is still read below.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace storetest
