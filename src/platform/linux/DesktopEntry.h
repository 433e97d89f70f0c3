#pragma once

#include <QHash>
#include <QString>

namespace DesktopEntry {

// The keys and values of a .desktop file's [Desktop Entry] group; empty when it cannot be read.
QHash<QString, QString> read(const QString &path);

} // namespace DesktopEntry
