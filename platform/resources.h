#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Resources compiled into the executable live at ":/resources/<TYPE>/<NAME>" (Qt's resource
// system, uncompressed). They are found by type and name without regard to case.
// Raises EResNotFound when there is none.
QByteArray FindResource(const QString &type, const QString &name);
bool HasResource(const QString &type, const QString &name);

} // namespace platform
