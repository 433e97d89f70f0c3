// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWindow;

namespace Foreground {

// Raises the window and gives it the keyboard, even though this application has no window
// of its own in front: desktops refuse focus to applications that did not ask through them.
void bringToFront(QWindow &window);

} // namespace Foreground
