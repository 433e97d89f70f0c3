// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "indicators/CompactActivity.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Turns volume and brightness readings into a notice that ends by itself. start() subscribes to
// the audio output and takes the first volume reading; poll() reads the brightness, and the volume
// too while listening is not working. A reading far enough from its reference, or a changed mute
// state, goes to show(), which sets the kind, value and mute state and starts the timer that
// clears the kind.
class AudioOutput;
class Brightness;
class TimerSource;

// Notices volume, mute and brightness changes and shows each for 1.5 s after the last one.
// Levels stay 32-bit floats for every comparison, as the audio system reports them.
class HUDService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")

public:
    static constexpr float volumeThreshold = 0.004f;
    static constexpr float brightnessThreshold = 0.03f;
    static constexpr double showSeconds = 1.5;

    HUDService(AudioOutput &audio, Brightness &brightness, TimerSource &timers,
               QObject *parent = nullptr);

    std::optional<HUDKind> kind() const { return m_kind; }
    double value() const { return m_value; }
    bool muted() const { return m_muted; }
    bool isListening() const { return m_volumeListening; }

    void start();
    void poll(bool volume, bool brightness);

signals:
    void kindChanged();
    void valueChanged();
    void mutedChanged();

private:
    bool observeCurrentDevice();
    void checkVolume();
    void show(HUDKind kind, double value, bool muted);

    AudioOutput &m_audio;
    Brightness &m_brightness;
    TimerSource &m_timers;
    std::optional<HUDKind> m_kind;
    double m_value = 0;
    bool m_muted = false;
    // Empty after a failed reading, so the next good one only sets the reference.
    std::optional<float> m_lastVolume;
    bool m_lastMuted = false;
    std::optional<float> m_lastBrightness;
    // Raised by each show(), so an earlier timer cannot end a later notice.
    qint64 m_token = 0;
    bool m_volumeEnabled = true;
    bool m_volumeListening = false;
    QSet<quint32> m_observedDevices;
};
