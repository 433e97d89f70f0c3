#include "indicators/HUDService.h"

#include "platform/AudioOutput.h"
#include "platform/Brightness.h"
#include "platform/Timers.h"

#include <cmath>

HUDService::HUDService(AudioOutput &audio, Brightness &brightness, TimerSource &timers,
                       QObject *parent)
    : QObject(parent), m_audio(audio), m_brightness(brightness), m_timers(timers)
{
    connect(&audio, &AudioOutput::defaultDeviceChanged, this, [this] {
        m_volumeListening = observeCurrentDevice();
        checkVolume();
    });
    connect(&audio, &AudioOutput::deviceChanged, this, &HUDService::checkVolume);
}

void HUDService::start()
{
    m_volumeListening = m_audio.listenForDefaultDevice() && observeCurrentDevice();
    // The first reading only sets the reference: nothing shows at launch.
    checkVolume();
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
    if (!reading) {
        m_lastVolume.reset();
        return;
    }
    if (m_volumeEnabled && m_lastVolume &&
        (std::fabs(*m_lastVolume - reading->level) > volumeThreshold ||
         reading->muted != m_lastMuted))
        show(HUDKind::volume, double(reading->level), reading->muted);
    m_lastVolume = reading->level;
    m_lastMuted = reading->muted;
}

void HUDService::poll(bool volume, bool brightness)
{
    m_volumeEnabled = volume;
    if (!m_volumeListening)
        checkVolume();
    if (!brightness)
        return;
    const auto level = m_brightness.read();
    if (!level)
        return;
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
