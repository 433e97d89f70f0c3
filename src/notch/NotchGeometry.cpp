// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchGeometry.h"

#include "notch/NotchState.h"

#include <algorithm>

namespace NotchGeometry {

namespace {

// Works out where the notch strip and the whole panel go on one of the given screens. place() gets
// an index from chooseScreen() and a strip size from measureNotch(), then centres both rectangles
// on that screen's top edge, with y growing downwards. An empty list yields -1 and so no
// placement; a main index out of range falls back to screen 0.
int chooseScreen(const QList<ScreenInfo> &screens, int mainScreenIndex)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].notchInset > 0)
            return i;
    }
    if (mainScreenIndex >= 0 && mainScreenIndex < screens.size())
        return mainScreenIndex;
    return screens.isEmpty() ? -1 : 0;
}

QSizeF measureNotch(const ScreenInfo &screen)
{
    if (screen.notchInset > 0) {
        double width = defaultNotchWidth;
        // Both side widths must be known. A screen 1500 wide with 650 on each side gives 1500 -
        // 650 - 650 + 4 = 204.
        if (screen.leftAreaWidth && screen.rightAreaWidth)
            width = screen.frame.width() - *screen.leftAreaWidth - *screen.rightAreaWidth + 4;
        return {width, screen.notchInset};
    }
    const double reservedTop = screen.visibleFrame.top() - screen.frame.top();
    // A desktop panel reserving 30 at the top gives a strip 30 high; with nothing reserved it is
    // 24.
    return {defaultNotchWidth, std::max(reservedTop, minimumStripHeight)};
}

} // namespace

std::optional<NotchPlacement> place(const QList<ScreenInfo> &screens, int mainScreenIndex)
{
    const int index = chooseScreen(screens, mainScreenIndex);
    if (index < 0)
        return std::nullopt;
    const QRectF frame = screens[index].frame;
    const QSizeF notch = measureNotch(screens[index]);
    const double midX = frame.center().x();

    NotchPlacement placement;
    placement.screenIndex = index;
    placement.notchSize = notch;
    const double panelHeight = notch.height() + NotchState::bodyHeight;
    placement.panelFrame =
        QRectF(midX - NotchState::fullWidth / 2, frame.top(), NotchState::fullWidth, panelHeight);
    placement.collapsedRect =
        QRectF(midX - notch.width() / 2, frame.top(), notch.width(), notch.height());
    return placement;
}

bool contains(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() > rect.top() &&
           point.y() <= rect.bottom();
}

QRectF grown(const QRectF &rect, double margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

} // namespace NotchGeometry
