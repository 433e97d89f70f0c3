// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/HoverTracker.h"

#include "notch/NotchGeometry.h"

HoverAction HoverTracker::step(bool expanded, const QPointF &pointer, bool primaryDown,
                               const QRectF &collapsedRect, const QRectF &panelFrame,
                               double openDelay)
{
    using NotchGeometry::contains;
    using NotchGeometry::grown;

    if (expanded) {
        if (contains(grown(panelFrame, panelMargin), pointer)) {
            awayTicks = 0;
            return HoverAction::none;
        }
        // A press or drag anywhere keeps the panel open until it ends.
        if (primaryDown)
            return HoverAction::none;
        ++awayTicks;
        return awayTicks >= ticksAwayToCollapse ? HoverAction::collapse : HoverAction::none;
    }

    if (hidden || !contains(grown(collapsedRect, notchMargin), pointer)) {
        hoverTicks = 0;
        enteredWhileDragging = primaryDown;
        return HoverAction::none;
    }
    ++hoverTicks;
    // A drag that began elsewhere and reached the notch opens at once, on the files tab.
    if (primaryDown && enteredWhileDragging)
        return HoverAction::expandOnFiles;
    if (hoverTicks * secondsPerTick >= openDelay)
        return HoverAction::expand;
    return HoverAction::none;
}
