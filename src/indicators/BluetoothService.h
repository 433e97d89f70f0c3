// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/BluetoothDevices.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AudioOutput;
class TimerSource;

// Bluetooth headphones, speakers, mice, keyboards and phones coming and going, for 4 s each,
// and a notice when one's battery runs low; also which of them the sound plays through.
class BluetoothService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")

public:
    static constexpr double noticeSeconds = 4;
    // At or below this a device's battery is low; warned of once per discharge, that is again
    // only after it has been charged to rechargedBattery or more.
    static constexpr int lowBattery = 15;
    static constexpr int rechargedBattery = 20;

    enum class NoticeKind
    {
        connected,
        disconnected,
        lowBattery
    };
    struct Notice
    {
        NoticeKind kind = NoticeKind::connected;
        QString deviceId;
        QString name;
        QString icon;
        std::optional<int> battery;
        bool operator==(const Notice &) const = default;
    };

    BluetoothService(BluetoothDevices &devices, AudioOutput &audio, TimerSource &timers,
                     QObject *parent = nullptr);

    void setWatching(bool on);
    bool isWatching() const { return m_watching; }

    std::optional<Notice> notice() const { return m_notice; }
    // The connected device the default output plays through, when it is one.
    std::optional<BluetoothDevice> outputDevice() const { return m_output; }

    // The kinds shown as they come and go: audio devices, mice, keyboards and phones.
    static bool isShownKind(const QString &icon);

signals:
    void noticeChanged();
    void outputDeviceChanged();

private:
    void devicesChanged();
    void readOutput(bool askAudio);
    void raise(const Notice &notice);

    BluetoothDevices &m_devices;
    AudioOutput &m_audio;
    TimerSource &m_timers;
    bool m_watching = false;
    // The first list after watching starts only sets what is known: nothing shows at launch.
    bool m_loaded = false;
    QHash<QString, BluetoothDevice> m_known;
    QHash<QString, bool> m_warned;
    std::optional<Notice> m_notice;
    qint64 m_noticeToken = 0;
    std::optional<QString> m_outputAddress;
    std::optional<BluetoothDevice> m_output;
};
