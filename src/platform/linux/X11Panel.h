// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/PanelWindow.h"
#include "platform/Pointer.h"

#include <memory>

class SurfacePointer;

// The X11 panel, telling `pointer` what its own window sees of the pointer, for a session whose
// X server cannot say where the pointer is elsewhere.
std::unique_ptr<PanelWindow> createX11PanelWindow(std::shared_ptr<SurfacePointer> pointer);

// The X server's pointer, read on demand; `panel`, what the panel's own window sees, tells it
// of the pointer's arrival on the notch.
std::unique_ptr<PointerPort> createX11Pointer(std::shared_ptr<SurfacePointer> panel);
