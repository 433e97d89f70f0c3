// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

// One program that holds a microphone or a camera.
struct DeviceUser
{
    // 0 when the holder's process is not known.
    qint32 pid = 0;
    // What the program calls itself, or its process name; empty when neither is known.
    QString name;

    bool operator==(const DeviceUser &) const = default;
};
