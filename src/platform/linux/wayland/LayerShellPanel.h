// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/PanelWindow.h"

#include <memory>

class SurfacePointer;

// The panel as a layer of the Wayland desktop, above every window; what it sees of the pointer
// goes to `pointer`.
std::unique_ptr<PanelWindow> createLayerShellPanel(std::shared_ptr<SurfacePointer> pointer);
