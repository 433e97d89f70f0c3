// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QUrl>

#include <memory>

// Sends files to a nearby device the user has paired with this machine. Without such a
// device in reach nothing happens; no result is awaited or reported.
class DeviceSharing
{
public:
    virtual ~DeviceSharing() = default;
    // Sends every local file of `files`, in order.
    virtual void send(const QList<QUrl> &files) = 0;
};

std::unique_ptr<DeviceSharing> createSystemDeviceSharing();
