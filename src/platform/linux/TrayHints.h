// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/TrayHints.h"

typedef struct _XDisplay Display;

// The inks in _NET_SYSTEM_TRAY_COLORS on the tray manager of `screen`; none when no tray
// manages that screen or its property is not the twelve 16-bit channels it should be.
std::optional<TrayColors> readTrayColors(Display *display, int screen);
