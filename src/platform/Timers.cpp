// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Timers.h"

#include <QTimer>

#include <cmath>

namespace {

class QtRepeatingTimer : public RepeatingTimer
{
public:
    QtRepeatingTimer(double intervalSeconds, double toleranceSeconds, std::function<void()> fire)
    {
        // Rounded to the nearest whole millisecond: 0.0166 s becomes 17. Less than half a
        // millisecond becomes 0, which makes QTimer fire on each pass of the event loop.
        const int intervalMs = int(std::lround(intervalSeconds * 1000));
        // A coarse timer may fire up to 5 % early or late, within the tolerance asked for;
        // that lets the system bundle our wake-ups with others.
        const bool coarse = toleranceSeconds >= intervalSeconds * 0.05;
        // With an interval of 2 s the limit is 0.1 s: a tolerance of 0.2 s gives a coarse timer,
        // one of 0.05 s a precise one.
        m_timer.setTimerType(coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
        // With no context object named, the connection lasts as long as m_timer, so destroying
        // this object ends both.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start(intervalMs);
    }

private:
    QTimer m_timer;
};

class QtTimerSource : public TimerSource
{
public:
    std::unique_ptr<RepeatingTimer> startRepeating(double intervalSeconds, double toleranceSeconds,
                                                   std::function<void()> fire) override
    {
        return std::make_unique<QtRepeatingTimer>(intervalSeconds, toleranceSeconds,
                                                  std::move(fire));
    }

    void after(double seconds, QObject *context, std::function<void()> fire) override
    {
        // Passing `context` lets Qt drop the pending call when that object is destroyed first.
        QTimer::singleShot(std::chrono::milliseconds(std::lround(seconds * 1000)), Qt::PreciseTimer,
                           context, std::move(fire));
    }
};

} // namespace

std::unique_ptr<TimerSource> createSystemTimers()
{
    return std::make_unique<QtTimerSource>();
}
