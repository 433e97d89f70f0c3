// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class RepeatingTimer;
class SystemSound;
class TimerSource;

// The notes tab's minute countdown: counts down once a second while running, and at zero
// stops and plays the theme's "complete" sound. It runs on whether the panel is open or not.
class CountdownTimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(int remaining READ remaining WRITE setRemaining NOTIFY remainingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString label READ label NOTIFY remainingChanged)

public:
    static constexpr int initialSeconds = 1500;
    static constexpr auto endSound = "complete";
    // A hundred hours less a second: far past any preset, and still a short label.
    static constexpr int maxSeconds = 100 * 3600 - 1;

    CountdownTimer(TimerSource &timers, Clock &clock, SystemSound &sound,
                   QObject *parent = nullptr);
    ~CountdownTimer() override;

    int remaining() const { return m_remaining; }
    // Kept within 0…maxSeconds.
    void setRemaining(int seconds);
    bool running() const { return m_ticker != nullptr; }
    // "25:00": whole minutes and seconds, two digits each at least.
    QString label() const;
    static QString label(int seconds);

    Q_INVOKABLE void pause();
    // Counts down from the time left; at zero it does nothing.
    Q_INVOKABLE void startTicking();
    // One tick of the ticker.
    void step();

signals:
    void remainingChanged();
    void runningChanged();

private:
    void assignRemaining(int seconds);

    TimerSource &m_timers;
    Clock &m_clock;
    SystemSound &m_sound;
    int m_remaining = initialSeconds;
    std::unique_ptr<RepeatingTimer> m_ticker;
    // Where the current run started, so that a late tick catches up instead of drifting.
    double m_startedAt = 0;
    int m_startRemaining = 0;
};
