// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/PanelWindow.h"

#include <memory>

class SurfacePointer;

// The X11 panel, telling `pointer` what its own window sees of the pointer, for a session whose
// X server cannot say where the pointer is elsewhere.
std::unique_ptr<PanelWindow> createX11PanelWindow(std::shared_ptr<SurfacePointer> pointer);
