// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/Cadence.h"

#include <gtest/gtest.h>

TEST(CadenceTest, ServicesArePacedByTheTickCount)
{
    const struct
    {
        CadenceInputs in;
        PacedCalls calls;
    } cases[] = {
        // The first tick runs nothing paced; the HUD first on the third.
        {{1}, {}},
        {{3}, {.hud = true}},
        {{10}, {.clipboard = true}},
        {{50}, {.music = true, .clipboard = true}},
        {{300}, {.battery = true, .music = true, .hud = true, .clipboard = true}},
        // Collapsed with the media indicator off: no music at all.
        {{50, false, false}, {.clipboard = true}},
        // Open: music every 20 ticks, not on 50.
        {{20, true}, {.music = true, .clipboard = true}},
        {{50, true}, {.clipboard = true}},
        // The clipboard tab hidden: never polled.
        {{10, false, true, true}, {}},
        // Monitor only while open on its tab.
        {{25, true, true, false, FenloTab::monitor}, {.monitor = true}},
        {{25, false, true, false, FenloTab::monitor}, {}},
        {{25, true, true, false, FenloTab::notes}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pacedCalls(c.in), c.calls) << "tick " << c.in.tickCount;
}
