// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Screens.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the notch is and where the panel goes, for one screen configuration.
struct NotchPlacement
{
    int screenIndex = -1;
    QSizeF notchSize;
    // The whole panel window: full width, notch height plus the body, hanging from the top.
    QRectF panelFrame;
    // The notch itself, centred on the chosen screen's top edge.
    QRectF collapsedRect;
};

namespace NotchGeometry {

// The height given to a notch strip that the desktop's panels leave smaller than this.
constexpr double minimumStripHeight = 24.0;
// The width of the strip on a screen without a notch, or whose notch reports no side areas.
constexpr double defaultNotchWidth = 190.0;

// The first screen with a notch, else the main screen, else the first; none without screens.
std::optional<NotchPlacement> place(const QList<ScreenInfo> &screens, int mainScreenIndex);

// Containment with a fixed edge rule: a point on the left edge, or on the edge farther from
// the screen top, is inside; one on the right edge, or on the edge nearer the top, is outside.
bool contains(const QRectF &rect, const QPointF &point);

// The rectangle grown by `margin` on every side.
QRectF grown(const QRectF &rect, double margin);

} // namespace NotchGeometry
