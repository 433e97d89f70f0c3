// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/X11.h"

#include <QGuiApplication>

#include <cstring>
#include <vector>

namespace X11 {

// Hands out the X connection Qt holds, opens separate xcb connections, and looks up atoms in
// batches. What connect() opens is the caller's to disconnect; what display() returns stays Qt's.
Display *display()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

Connection connect(const char *displayName)
{
    int screen = 0;
    Connection made{xcb_connect(displayName, &screen), XCB_NONE};
    if (xcb_connection_has_error(made.connection)) {
        // xcb hands back an object even for a failed connection, and it has to be released too.
        xcb_disconnect(made.connection);
        made.connection = nullptr;
        return made;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(made.connection));
    // With screen 1 and two roots, one step is taken and the second root is current; too few roots
    // end with rem at 0.
    for (; roots.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&roots);
    if (roots.rem > 0)
        made.root = roots.data->root;
    return made;
}

bool internAtoms(xcb_connection_t *connection, const char *const names[], int count,
                 xcb_atom_t atoms[])
{
    std::vector<xcb_intern_atom_cookie_t> cookies(count);
    for (int i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    bool all = true;
    for (int i = 0; i < count; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : XCB_NONE;
        // A missing reply does not end the loop, so that each slot of `atoms` is written.
        all = all && reply;
    }
    return all;
}

} // namespace X11
