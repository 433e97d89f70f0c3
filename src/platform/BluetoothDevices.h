// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QDBusConnection;

// One Bluetooth device the system knows, as its Bluetooth service describes it.
struct BluetoothDevice
{
    // What the service calls it (its object path): the same device from one change to the next.
    QString id;
    // "AA:BB:CC:DD:EE:FF", upper case.
    QString address;
    // The name the user gave it, else its own; plain text, maybe empty.
    QString name;
    // The service's freedesktop icon name for its kind: "audio-headset", "input-mouse", ….
    QString icon;
    bool connected = false;
    // 0 to 100, where the device reports it.
    std::optional<int> battery;

    bool operator==(const BluetoothDevice &) const = default;
};

// The Bluetooth devices of the machine's adapters, and notice when any changes. Notices arrive
// on the main thread.
class BluetoothDevices : public QObject
{
    Q_OBJECT

public:
    // Starts or stops watching; false when there is nothing to watch (no bus). While off,
    // nothing is asked or listened to.
    virtual bool watch(bool on) = 0;
    // The devices as of the last change; empty while not watching, and without an adapter.
    virtual QList<BluetoothDevice> devices() const = 0;
    // The first reading since watching began has come (it is told as a change, also when it
    // found nothing); until then the list is empty for want of an answer.
    virtual bool isLoaded() const = 0;

signals:
    void changed();
};

// BlueZ on the system bus.
std::unique_ptr<BluetoothDevices> createSystemBluetoothDevices();
// BlueZ on `bus`.
std::unique_ptr<BluetoothDevices> createBluetoothDevices(const QDBusConnection &bus);
