// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/Spring.h"

#include <cmath>
#include <numbers>

// Advances a damped spring by its closed-form solution instead of summing small steps, so two
// steps of 8 ms land where one of 16 ms does, up to rounding. The caller feeds each returned state
// into the next step and can stop once settled() holds.
Spring::State Spring::step(State state, double target, double dt) const
{
    const double omega = 2 * std::numbers::pi / response;
    const double decay = dampingFraction * omega;
    // Needs a damping fraction below 1: at exactly 1 this is zero and the divisions below break
    // down. The defaults give omega near 17.95 and omegaD near 10.27.
    const double omegaD = omega * std::sqrt(1 - dampingFraction * dampingFraction);
    const double x0 = state.value - target;
    const double v0 = state.velocity;
    const double envelope = std::exp(-decay * dt);
    const double c = std::cos(omegaD * dt);
    const double s = std::sin(omegaD * dt);
    // Chosen so that the curve's slope at dt = 0 equals the incoming velocity; a zero dt returns
    // the state unchanged.
    const double b = (v0 + decay * x0) / omegaD;
    return {target + envelope * (x0 * c + b * s),
            envelope * (v0 * c - (decay * v0 + omega * omega * x0) / omegaD * s)};
}

// Both limits must hold: a value 0.5 from the target but moving at 200 is only passing through.
bool Spring::settled(const State &state, double target)
{
    return std::abs(state.value - target) < 1 && std::abs(state.velocity) < 30;
}
