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

    // Close enough to the target, and slow enough, to stop animating (half a point).
    static bool settled(const State &state, double target);
};
