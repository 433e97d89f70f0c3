// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A damped spring described as response (seconds per undamped oscillation) and damping
// fraction (below 1: a little overshoot). Stepping is exact, so frame timing never changes
// the curve, and a new target mid-flight keeps the current velocity.
struct Spring
{
    double response = 0.35;
    double dampingFraction = 0.82;

    struct State
    {
        double value = 0;
        double velocity = 0;
    };

    // The state `dt` seconds later, pulled toward `target`.
    State step(State state, double target, double dt) const;

    // Within a point of the target and slow enough that the last step to it goes unseen.
    static bool settled(const State &state, double target);
};
