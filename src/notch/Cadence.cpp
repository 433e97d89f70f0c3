// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/Cadence.h"

// Decides from the inputs alone what one heartbeat refreshes and whether the heartbeat may stop,
// with no state kept between calls. Periods count ticks of 0.1 s, so 300 is 30 s, and tick 0
// matches every period.
PacedCalls pacedCalls(const CadenceInputs &in)
{
    const auto every = [&](qint64 period) { return in.tickCount % period == 0; };
    PacedCalls calls;
    calls.battery = every(300);
    calls.music = in.expanded ? every(20) : (in.showMediaIndicator && every(50));
    calls.hud = every(3);
    calls.clipboard = every(10) && !in.clipboardHidden;
    calls.monitor = in.expanded && every(25) && in.activeTab == FenloTab::monitor;
    return calls;
}

bool mayRest(const RestInputs &in)
{
    return !in.expanded && !in.held && !in.hovering && in.pointerStill && !in.clipboardPolls &&
           !in.hudPolls && !in.musicPolls;
}
