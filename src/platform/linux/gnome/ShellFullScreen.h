// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/FullScreen.h"

#include <memory>

class ShellExtension;

// Whether GNOME Shell's focused window is full screen, from the window list Fenlo's extension
// keeps up to date. The list says nothing of screens: the focused window counts as on the
// notch's. Without the extension no window counts.
class ShellFullScreen : public FullScreenPort
{
    Q_OBJECT

public:
    explicit ShellFullScreen(std::shared_ptr<ShellExtension> extension);
    bool canTell() const override { return true; }
    bool activeWindowFullScreen(const QRectF &screen) const override;

private:
    bool read() const;

    std::shared_ptr<ShellExtension> m_extension;
    bool m_fullScreen = false;
};
