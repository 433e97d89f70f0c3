// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPainterPath>
#include <QRectF>

#include <memory>

class MenuModel;
class QQuickWindow;

// The borderless, transparent, always-on-top panel that hangs from the top of the screen.
class PanelWindow
{
public:
    virtual ~PanelWindow() = default;

    virtual void setFrame(const QRectF &frame) = 0;
    virtual QRectF frame() const = 0;
    // Shows the panel above everything without taking focus from anybody.
    virtual void orderFrontRegardless() = 0;
    // While true, clicks and the pointer pass through to what lies below.
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Where the pointer counts as on the notch while collapsed, and as on the panel while open,
    // in global coordinates. A window that sees the pointer only over itself keeps these areas
    // taking the pointer; one that reads a global pointer needs them not.
    virtual void setPointerAreas(const QRectF &collapsed, const QRectF &open)
    {
        Q_UNUSED(collapsed);
        Q_UNUSED(open);
    }
    // While true the panel takes the pointer nowhere, not even over its body, whose view fades
    // itself out; where nothing composites, the window is taken off the screen instead.
    virtual void setHidden(bool hidden) { Q_UNUSED(hidden); }
    // Takes keyboard focus away from whatever control in the panel holds it.
    virtual void clearFocus() = 0;
    // Lets the panel take keyboard focus, for a control that the user clicked and types into.
    virtual void takeFocus() = 0;
    // The drawn body, in window coordinates. Where nothing composites transparent windows,
    // the window is cut to this shape so the rest does not show as black.
    virtual void setBodyShape(const QPainterPath &shape) = 0;
    // The window the views are drawn in; absent in tests that need no views.
    virtual QQuickWindow *quickWindow() = 0;
    // Shows `menu` in a popup window of its own at `at` (global coordinates), where the desktop
    // floats such a window where it is put. False where it does not (a tiling compositor would
    // tile it, and a Wayland client cannot place it): the menu is then drawn inside the panel.
    virtual bool popupMenu(MenuModel &menu, const QPointF &at)
    {
        Q_UNUSED(menu);
        Q_UNUSED(at);
        return false;
    }
};

std::unique_ptr<PanelWindow> createSystemPanelWindow();
