// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// A monotonic clock in seconds; tests step it by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

std::unique_ptr<Clock> createSystemClock();
