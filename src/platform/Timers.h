// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QObject;

#include <functional>
#include <memory>

// A repeating timer; it stops when destroyed.
class RepeatingTimer
{
public:
    virtual ~RepeatingTimer() = default;
};

// Where timed behaviour gets its timers, so tests can step time instead of sleeping.
class TimerSource
{
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<RepeatingTimer>
    startRepeating(double intervalSeconds, double toleranceSeconds, std::function<void()> fire) = 0;
    // Runs `fire` once, `seconds` from now, on the main thread, unless `context` is gone by then.
    virtual void after(double seconds, QObject *context, std::function<void()> fire) = 0;
};

std::unique_ptr<TimerSource> createSystemTimers();
