// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/BluetoothService.h"

#include "platform/AudioOutput.h"
#include "platform/Timers.h"

// Compares each new device list with the one kept from before and turns the differences into a
// single notice, and finds which connected device has the sound output's address. A device change
// runs through devicesChanged(), which replaces m_known and then calls readOutput(); a change of
// default output goes straight to readOutput() and asks the sound server again. Both do nothing
// until setWatching(true). Timers of replaced notices still fire, so m_noticeToken tells the
// current notice's timer from older ones.
BluetoothService::BluetoothService(BluetoothDevices &devices, AudioOutput &audio,
                                   TimerSource &timers, QObject *parent)
    : QObject(parent), m_devices(devices), m_audio(audio), m_timers(timers)
{
    connect(&devices, &BluetoothDevices::changed, this, &BluetoothService::devicesChanged);
    connect(&audio, &AudioOutput::defaultDeviceChanged, this, [this] {
        if (m_watching)
            readOutput(true);
    });
}

bool BluetoothService::isShownKind(const QString &icon)
{
    return icon.startsWith(QLatin1String("audio-")) || icon == QLatin1String("input-mouse") ||
           icon == QLatin1String("input-keyboard") || icon == QLatin1String("phone");
}

void BluetoothService::setWatching(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    // Forgotten in both directions, so that devices which connected while watching was off count
    // as already known, not as newly arrived.
    m_loaded = false;
    m_known.clear();
    m_warned.clear();
    m_outputAddress.reset();
    m_devices.watch(on);
    if (on) {
        devicesChanged();
        readOutput(true);
        return;
    }
    // Moving the token on disarms a timer still pending from this session, even if watching starts
    // again within its 4 s.
    ++m_noticeToken;
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
    if (m_output) {
        m_output.reset();
        emit outputDeviceChanged();
    }
}

void BluetoothService::devicesChanged()
{
    if (!m_watching || !m_devices.isLoaded())
        return;
    const QList<BluetoothDevice> devices = m_devices.devices();
    QHash<QString, BluetoothDevice> now;
    // One notice at most comes out of a pass: a later device in the list replaces an earlier one,
    // and a vanished device replaces both.
    std::optional<Notice> raised;
    for (const BluetoothDevice &device : devices) {
        now.insert(device.id, device);
        if (!isShownKind(device.icon))
            continue;
        const auto old = m_known.constFind(device.id);
        const bool wasConnected = old != m_known.cend() && old->connected;
        const bool low = device.battery && *device.battery <= lowBattery;
        // The gap between the limits stops repeats: after a warning at 15, going to 17 and back to
        // 14 stays silent, while reaching 20 makes the next 15 warn again.
        if (device.battery && *device.battery >= rechargedBattery)
            m_warned.remove(device.id);
        if (!m_loaded)
            continue;
        const Notice about{NoticeKind::connected, device.id, device.name, device.icon,
                           device.battery};
        if (device.connected && !wasConnected) {
            raised = about;
            // Its level shows with it: that is the warning.
            if (low)
                m_warned.insert(device.id, true);
        } else if (!device.connected && wasConnected) {
            raised = about;
            raised->kind = NoticeKind::disconnected;
        } else if (device.connected && low && !m_warned.value(device.id)) {
            m_warned.insert(device.id, true);
            raised = about;
            raised->kind = NoticeKind::lowBattery;
        } else if (m_notice && m_notice->deviceId == device.id &&
                   m_notice->kind != NoticeKind::disconnected &&
                   (m_notice->battery != device.battery || m_notice->name != device.name)) {
            // The level often follows the connection by a moment: the notice up takes it in.
            m_notice->battery = device.battery;
            m_notice->name = device.name;
            // No new token or timer here, so the updated notice still ends 4 s after it was
            // raised.
            emit noticeChanged();
        }
    }
    if (m_loaded) {
        // A device that went while connected (unpaired, or its adapter gone).
        for (const BluetoothDevice &gone : std::as_const(m_known)) {
            if (!now.contains(gone.id) && gone.connected && isShownKind(gone.icon))
                raised = Notice{NoticeKind::disconnected, gone.id, gone.name, gone.icon, {}};
        }
    }
    // Replaced only after the comparisons above, which need the old list, and before readOutput(),
    // which looks for the output device in the new one.
    m_known = now;
    m_loaded = true;
    if (raised)
        raise(*raised);
    readOutput(false);
}

void BluetoothService::raise(const Notice &notice)
{
    const qint64 token = ++m_noticeToken;
    m_notice = notice;
    emit noticeChanged();
    m_timers.after(noticeSeconds, this, [this, token] {
        if (m_noticeToken == token && m_notice) {
            m_notice.reset();
            emit noticeChanged();
        }
    });
}

void BluetoothService::readOutput(bool askAudio)
{
    if (!m_watching)
        return;
    // The sound server is asked when the output changes; a device's change keeps its answer.
    if (askAudio)
        m_outputAddress = m_audio.outputBluetoothAddress();
    std::optional<BluetoothDevice> output;
    if (m_outputAddress) {
        for (const BluetoothDevice &device : std::as_const(m_known)) {
            if (device.connected && device.address == *m_outputAddress)
                output = device;
        }
    }
    if (output == m_output)
        return;
    m_output = output;
    emit outputDeviceChanged();
}
