/*
 * Looks up resources compiled into Qt's resource system by type and name, ignoring case, and
 * consults a table of test overrides first. A lazily built hash maps upper-cased "TYPE/NAME" keys
 * to resource paths. FindResource wraps uncompressed data in place with fromRawData, and reads
 * compressed or unmapped entries through QFile.
 */
#include "platform/resources.h"

#include "platform/exceptions.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QResource>

namespace platform {

namespace {

const QString kRoot = QStringLiteral(":/resources");

// Upper-case "TYPE/NAME" to the resource path; built once.
const QHash<QString, QString> &index() {
    // Built on the first lookup and never refreshed. Only files exactly one directory below the
    // root are indexed, each under its directory's name as the type.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        QDirIterator types(kRoot, QDir::Dirs | QDir::NoDotAndDotDot);
        while (types.hasNext()) {
            const QString typeDir = types.next();
            const QString type = types.fileName().toUpper();
            QDirIterator names(typeDir, QDir::Files);
            while (names.hasNext()) {
                const QString path = names.next();
                t.insert(type + u'/' + names.fileName().toUpper(), path);
            }
        }
        return t;
    }();
    return table;
}

QString keyOf(const QString &type, const QString &name) {
    return type.toUpper() + u'/' + name.toUpper();
}

QHash<QString, QByteArray> g_testResources;

} // namespace

bool HasResource(const QString &type, const QString &name) {
    return g_testResources.contains(keyOf(type, name)) || index().contains(keyOf(type, name));
}

void SetResourceForTests(const QString &type, const QString &name, const QByteArray &data) {
    // Empty data is the removal signal, so an empty test resource cannot be stored.
    if (data.isEmpty())
        g_testResources.remove(keyOf(type, name));
    else
        g_testResources.insert(keyOf(type, name), data);
}

QByteArray FindResource(const QString &type, const QString &name) {
    if (const auto t = g_testResources.constFind(keyOf(type, name)); t != g_testResources.constEnd())
        return t.value();
    const auto it = index().constFind(keyOf(type, name));
    // A slash in either argument would build a key that crosses the type/name separator, so such
    // lookups throw even when that key exists in the index.
    if (it == index().constEnd() || name.contains(u'/') || type.contains(u'/'))
        throw EResNotFound(QStringLiteral("找不到资源“%1”（类型“%2”）").arg(name, type));
    QResource res(it.value());
    if (res.compressionAlgorithm() == QResource::NoCompression && res.data())
        return QByteArray::fromRawData(reinterpret_cast<const char *>(res.data()), res.size());
    QFile f(it.value());
    if (!f.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("无法读取资源“%1”（类型“%2”）").arg(name, type));
    return f.readAll();
}

} // namespace platform
