// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ShellTopBar.h"

#include "platform/linux/gnome/ShellExtension.h"

ShellTopBar::ShellTopBar(std::shared_ptr<ShellExtension> extension)
    : m_extension(std::move(extension))
{
}

void ShellTopBar::setClockAside(bool aside)
{
    m_extension->setClockAside(aside);
}
