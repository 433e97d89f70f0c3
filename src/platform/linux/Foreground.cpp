// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Foreground.h"

#include "platform/linux/X11.h"

#include <QWindow>

#include <X11/Xlib.h>

namespace Foreground {

void bringToFront(QWindow &window)
{
    window.raise();
    window.requestActivate();
    Display *display = X11::display();
    if (!display)
        return;
    // Ask the window manager the way a pager or taskbar does (source 2): focus-stealing
    // prevention lets such requests through, where an application's own (source 1) may not be.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window.winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace Foreground
