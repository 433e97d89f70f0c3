// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/CountdownTimer.h"

#include "platform/Clock.h"
#include "platform/SystemSound.h"
#include "platform/Timers.h"

#include <algorithm>
#include <cmath>

CountdownTimer::CountdownTimer(TimerSource &timers, Clock &clock, SystemSound &sound,
                               QObject *parent)
    : QObject(parent), m_timers(timers), m_clock(clock), m_sound(sound)
{
}

CountdownTimer::~CountdownTimer() = default;

QString CountdownTimer::label(int seconds)
{
    seconds = std::clamp(seconds, 0, maxSeconds);
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

QString CountdownTimer::label() const
{
    return label(m_remaining);
}

void CountdownTimer::setRemaining(int seconds)
{
    assignRemaining(seconds);
    if (running()) {
        m_startedAt = m_clock.now();
        m_startRemaining = m_remaining;
    }
}

void CountdownTimer::assignRemaining(int seconds)
{
    seconds = std::clamp(seconds, 0, maxSeconds);
    if (seconds == m_remaining)
        return;
    m_remaining = seconds;
    emit remainingChanged();
}

void CountdownTimer::pause()
{
    if (!m_ticker)
        return;
    m_ticker.reset();
    emit runningChanged();
}

void CountdownTimer::startTicking()
{
    if (m_remaining < 1 || m_ticker)
        return;
    m_startedAt = m_clock.now();
    m_startRemaining = m_remaining;
    // No tolerance: a precise timer keeps each tick on the start's one-second grid, where a
    // coarse one would let every tick slip a little.
    m_ticker = m_timers.startRepeating(1.0, 0.0, [this] { step(); });
    emit runningChanged();
}

void CountdownTimer::step()
{
    // One second a tick; when the event loop was held up past a tick, the time that really
    // passed since the start counts instead, so the countdown still ends on time.
    const double elapsed = m_clock.now() - m_startedAt;
    const int due = std::isfinite(elapsed) && elapsed >= 0
                        ? m_startRemaining - int(std::min(std::floor(elapsed), 1e9))
                        : m_remaining;
    assignRemaining(std::min(m_remaining - 1, due));
    if (m_remaining == 0) {
        pause();
        m_sound.play(QString::fromLatin1(endSound));
    }
}
