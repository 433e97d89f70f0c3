// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// The desktop's own bar along the top edge, where the notch covers its middle.
class TopBar
{
public:
    virtual ~TopBar() = default;
    // Whether the bar's clock sits in the middle and can be moved aside.
    virtual bool canMoveClock() const { return false; }
    // Moves the clock beside the notch, or back to its own place; the desktop puts it back
    // by itself once Fenlo is gone.
    virtual void setClockAside(bool aside) { (void)aside; }
};
