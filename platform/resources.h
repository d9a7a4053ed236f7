#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Resources compiled into the executable live at ":/resources/<TYPE>/<NAME>" (Qt's resource
// system, uncompressed). They are found by type and name without regard to case.
// Raises EResNotFound when there is none.
QByteArray FindResource(const QString &type, const QString &name);
bool HasResource(const QString &type, const QString &name);

// Tests: a resource that takes the place of (or adds to) the compiled-in ones; empty data removes it.
void SetResourceForTests(const QString &type, const QString &name, const QByteArray &data);

} // namespace platform
