// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>

// What one heartbeat decides about opening and closing the panel.
enum class HoverAction
{
    none,
    expand,
    expandOnFiles,
    collapse
};

// The counters behind opening after a rest on the notch and closing after the pointer left.
struct HoverTracker
{
    static constexpr double secondsPerTick = 0.1;
    // How far around the notch the pointer counts as on it, while collapsed.
    static constexpr double notchMargin = 6;
    // How far around the open panel the pointer counts as still in it.
    static constexpr double panelMargin = 14;
    static constexpr int ticksAwayToCollapse = 4;

    int hoverTicks = 0;
    int awayTicks = 0;
    bool enteredWhileDragging = false;
    // The notch is hidden over a full-screen window: the pointer resting where it would be
    // counts as elsewhere.
    bool hidden = false;

    HoverAction step(bool expanded, const QPointF &pointer, bool primaryDown,
                     const QRectF &collapsedRect, const QRectF &panelFrame, double openDelay);
};
