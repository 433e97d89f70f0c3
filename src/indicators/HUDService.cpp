// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/HUDService.h"

#include "platform/AudioOutput.h"
#include "platform/Brightness.h"
#include "platform/Timers.h"

#include <algorithm>
#include <cmath>

HUDService::HUDService(AudioOutput &audio, Brightness &brightness, TimerSource &timers,
                       QObject *parent)
    : QObject(parent), m_audio(audio), m_brightness(brightness), m_timers(timers)
{
    connect(&audio, &AudioOutput::defaultDeviceChanged, this, [this] {
        setListening(observeCurrentDevice());
        checkVolume();
    });
    connect(&audio, &AudioOutput::deviceChanged, this, &HUDService::checkVolume);
    connect(&brightness, &Brightness::changed, this, [this] {
        if (m_brightnessEnabled)
            checkBrightness();
    });
}

void HUDService::setListening(bool listening)
{
    if (listening == m_volumeListening)
        return;
    m_volumeListening = listening;
    emit listeningChanged();
}

void HUDService::start()
{
    setListening(m_audio.listenForDefaultDevice() && observeCurrentDevice());
    // The first reading only sets the reference: nothing shows at launch.
    checkVolume();
    if (!m_brightnessWatching && m_brightness.watch()) {
        m_brightnessWatching = true;
        checkBrightness();
    }
}

bool HUDService::observeCurrentDevice()
{
    const auto device = m_audio.defaultDevice();
    if (!device || *device == 0)
        return false;
    if (m_observedDevices.contains(*device))
        return true;
    if (!m_audio.listenToDevice(*device))
        return false;
    m_observedDevices.insert(*device);
    return true;
}

void HUDService::checkVolume()
{
    const auto reading = m_audio.read();
    // A level that is not a number is a failed reading: as the reference it would compare
    // false with every later level.
    if (!reading || !std::isfinite(reading->level)) {
        m_lastVolume.reset();
        return;
    }
    // Compared unclamped, so that changes above 100 % still show; shown as 0 to 1.
    if (m_volumeEnabled && m_lastVolume &&
        (std::fabs(*m_lastVolume - reading->level) > volumeThreshold ||
         reading->muted != m_lastMuted))
        show(HUDKind::volume, std::clamp(double(reading->level), 0.0, 1.0), reading->muted);
    m_lastVolume = reading->level;
    m_lastMuted = reading->muted;
}

void HUDService::poll(bool volume, bool brightness)
{
    m_volumeEnabled = volume;
    // Changes told of while the setting was off were not read; the level now is compared with
    // the reference from before.
    const bool brightnessBackOn = brightness && !m_brightnessEnabled;
    m_brightnessEnabled = brightness;
    if (!m_volumeListening)
        checkVolume();
    if (brightness && (!m_brightnessWatching || brightnessBackOn))
        checkBrightness();
}

void HUDService::checkBrightness()
{
    const auto reading = m_brightness.read();
    // Not a number is no reading: NaN as the reference would never again differ enough.
    if (!reading || !std::isfinite(*reading))
        return;
    const std::optional<float> level = std::clamp(*reading, 0.0f, 1.0f);
    if (!m_lastBrightness) {
        m_lastBrightness = level;
        return;
    }
    // A slow drift still shows once its total from the reference passes the threshold.
    if (std::fabs(*m_lastBrightness - *level) > brightnessThreshold) {
        show(HUDKind::brightness, double(*level), false);
        m_lastBrightness = level;
    }
}

void HUDService::show(HUDKind kind, double value, bool muted)
{
    const bool kindChanges = m_kind != kind;
    m_kind = kind;
    if (kindChanges)
        emit kindChanged();
    m_value = value;
    emit valueChanged();
    m_muted = muted;
    emit mutedChanged();
    const qint64 token = ++m_token;
    m_timers.after(showSeconds, this, [this, token] {
        if (m_token == token && m_kind) {
            m_kind.reset();
            emit kindChanged();
        }
    });
}
