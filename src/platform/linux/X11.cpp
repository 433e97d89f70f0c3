// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/X11.h"

#include <QGuiApplication>

namespace X11 {

Display *display()
{
    // Also null before the application object exists, since there is no connection to share yet.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace X11
