// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Toplevels.h"

#include <memory>

// The other programs' top-level windows as a Wayland taskbar follows them; null where the
// compositor tells no client of other clients' windows.
std::unique_ptr<ToplevelsPort> createForeignToplevels();

// Whether the activated window is full screen, and on which output, as the compositor tells a
// taskbar; null where it tells no client of other clients' windows.
std::unique_ptr<ToplevelStatesPort> createForeignFullScreen();
