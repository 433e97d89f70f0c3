// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Pasteboard.h"

#include <memory>

// The clipboard as a Wayland clipboard manager sees it, whether or not Fenlo has the focus;
// null where the compositor does not let clients manage the clipboard.
std::unique_ptr<Pasteboard> createDataControlPasteboard();

// The clipboard as Qt sees it: on Wayland only the copies made while Fenlo has the focus.
std::unique_ptr<Pasteboard> createQtPasteboard();
