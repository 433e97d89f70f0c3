// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The X connection Qt already holds, shared so that no second connection is opened.
typedef struct _XDisplay Display;

namespace X11 {

// Null when the application does not run on an X server.
Display *display();

} // namespace X11
