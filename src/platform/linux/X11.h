// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The X connection Qt already holds, shared so that no second connection is opened.
typedef struct _XDisplay Display;

namespace X11 {

// Null when the application does not run on an X server.
Display *display();

// A reply of xcb's, freed as xcb asks.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection of one's own to the server named `displayName`, so that its requests and replies
// never mix with Qt's, and the root window of its screen. The connection is null when the
// server could not be reached; the root is XCB_NONE when it has no such screen.
struct Connection
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
};
Connection connect(const char *displayName);

// Interns `count` atoms with one round trip; an atom the server did not give is XCB_NONE.
// True when it gave them all.
bool internAtoms(xcb_connection_t *connection, const char *const names[], int count,
                 xcb_atom_t atoms[]);

} // namespace X11
