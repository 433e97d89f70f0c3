// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/BluetoothDevices.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDBusMessage;

// Reading what BlueZ says on the bus. Every message is checked for its signature before it is
// read; one that does not match is absent, and values of the wrong type count as missing.
namespace BlueZ {

// At most this many objects are kept; a service that lists more is cut there.
constexpr int maxObjects = 1024;
constexpr int maxNameLength = 200;

// One object of the service: the interfaces Fenlo reads, with their properties.
struct Object
{
    bool adapter = false;
    std::optional<QVariantMap> device;
    std::optional<QVariantMap> battery;
};
using Objects = QHash<QString, Object>;

// GetManagedObjects' reply, a{oa{sa{sv}}}.
std::optional<Objects> managedObjectsFrom(const QDBusMessage &reply);
// InterfacesAdded, oa{sa{sv}}: the object's path and what it gained.
std::optional<std::pair<QString, Object>> interfacesAddedFrom(const QDBusMessage &signal);
// InterfacesRemoved, oas: the object's path and the interfaces it lost.
std::optional<std::pair<QString, QStringList>> interfacesRemovedFrom(const QDBusMessage &signal);
// PropertiesChanged, sa{sv}as, of one of the two interfaces read: applies it to `objects`;
// false when it was not one to apply.
bool applyPropertiesChanged(Objects &objects, const QDBusMessage &signal);
// The devices, when there is an adapter; in no particular order.
QList<BluetoothDevice> devicesFrom(const Objects &objects);

} // namespace BlueZ
