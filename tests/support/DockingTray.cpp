// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/DockingTray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Compared with the second data word of a client message; the third word of the same message
// carries the icon's window.
constexpr long kRequestDock = 0;

} // namespace

DockingTray::DockingTray(const QString &display)
    : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
{
    // A failed connection leaves both window ids at 0, so callers check isOpen() before using the
    // other methods, which pass m_display on unchecked.
    if (!m_display)
        return;
    const Window root = DefaultRootWindow(m_display);
    m_manager = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
    m_box = XCreateSimpleWindow(m_display, root, kBoxX, kBoxY, kBoxSize, kBoxSize, 0, 0, 0x808080);
    XMapWindow(m_display, m_box);
}

DockingTray::~DockingTray()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void DockingTray::nameColors(const std::vector<long> &channels)
{
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, hence the
    // vector's element type.
    XChangeProperty(m_display, m_manager, XInternAtom(m_display, "_NET_SYSTEM_TRAY_COLORS", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(channels.data()), int(channels.size()));
}

void DockingTray::manage()
{
    XSetSelectionOwner(m_display, XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False), m_manager,
                       CurrentTime);
    // Waits until the server has handled the claim, so a client started next finds the owner in
    // place.
    XSync(m_display, False);
}

bool DockingTray::dock()
{
    // XPending does not block, so a caller repeats dock() until it returns true. Events that are
    // not dock requests are dropped on the way.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != ClientMessage || event.xclient.window != m_manager ||
            event.xclient.data.l[1] != kRequestDock)
            continue;
        const Window icon = Window(event.xclient.data.l[2]);
        XReparentWindow(m_display, icon, m_box, 0, 0);
        XMapWindow(m_display, icon);
        XSync(m_display, False);
        return true;
    }
    return false;
}
