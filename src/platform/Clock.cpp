// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Clock.h"

#include <chrono>

namespace {

// Reads the standard steady clock as fractional seconds, so wall-clock changes don't disturb it;
// only differences between readings carry meaning.
class SteadyClock : public Clock
{
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

std::unique_ptr<Clock> createSystemClock()
{
    return std::make_unique<SteadyClock>();
}
