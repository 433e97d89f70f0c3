// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DeviceUser.h"

#include <QObject>

#include <memory>
#include <optional>

struct VolumeReading
{
    // The loudest channel, 0 to 1 of the normal volume.
    float level = 0;
    bool muted = false;
};

// The default output device's volume and mute, and notice of their changes. Notices arrive on
// the main thread.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    // The default output device; absent when it cannot be read.
    virtual std::optional<quint32> defaultDevice() = 0;
    // The default output device's volume and mute; absent when the volume cannot be read.
    virtual std::optional<VolumeReading> read() = 0;
    // Starts telling when the default output device changes; false when it cannot.
    virtual bool listenForDefaultDevice() = 0;
    // Starts telling when this device's volume or mute changes; false when it cannot.
    virtual bool listenToDevice(quint32 device) = 0;

    // The programs recording from a microphone now: monitors of outputs and Fenlo's own
    // streams are no microphone. Absent when it cannot be read.
    virtual std::optional<QList<DeviceUser>> recordingPrograms() { return std::nullopt; }
    // Starts or stops telling when a recording starts, stops or changes; false when it cannot.
    // While off, nothing about recordings is asked of the sound server.
    virtual bool listenForRecording(bool on)
    {
        Q_UNUSED(on);
        return false;
    }

    // The Bluetooth address ("AA:BB:CC:DD:EE:FF") of the default output device when it is a
    // Bluetooth device; absent otherwise or when it cannot be read.
    virtual std::optional<QString> outputBluetoothAddress() { return std::nullopt; }

signals:
    void defaultDeviceChanged();
    void deviceChanged(quint32 device);
    void recordingChanged();
};

std::unique_ptr<AudioOutput> createSystemAudioOutput();
