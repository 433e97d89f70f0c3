// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DeviceSharing.h"

#include <QDBusConnection>

// Sends through the KDE Connect daemon on `bus` (org.kde.kdeconnect) to the first device it
// lists as reachable and paired, with that device's share plugin. When that daemon is not on
// the bus, GSConnect (org.gnome.Shell.Extensions.GSConnect) is asked for a connected paired
// device instead.
std::unique_ptr<DeviceSharing> createKdeConnectSharing(const QDBusConnection &bus);

// Whether a device id the daemon gave may become one element of an object path.
bool isDeviceId(const QString &id);
