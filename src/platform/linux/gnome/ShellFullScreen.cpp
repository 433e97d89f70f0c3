// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ShellFullScreen.h"

#include "platform/linux/gnome/ShellExtension.h"

ShellFullScreen::ShellFullScreen(std::shared_ptr<ShellExtension> extension)
    : m_extension(std::move(extension)), m_fullScreen(read())
{
    const auto follow = [this] {
        const bool fullScreen = read();
        if (fullScreen == m_fullScreen)
            return;
        m_fullScreen = fullScreen;
        emit changed();
    };
    connect(m_extension.get(), &ShellExtension::windowsChanged, this, follow);
    connect(m_extension.get(), &ShellExtension::availableChanged, this, follow);
}

bool ShellFullScreen::activeWindowFullScreen(const QRectF &) const
{
    return m_fullScreen;
}

bool ShellFullScreen::read() const
{
    if (!m_extension->isAvailable())
        return false;
    for (const ShellWindow &window : m_extension->windows()) {
        if (window.focused && window.fullscreen)
            return true;
    }
    return false;
}
