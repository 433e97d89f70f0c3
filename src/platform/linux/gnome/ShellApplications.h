// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/linux/ApplicationIndex.h"
#include "platform/linux/Workspace.h"

#include <memory>

class ShellExtension;

// The running applications as GNOME Shell's window list tells of them, Wayland's windows with
// X11's, each with the process the shell knows behind it; while the extension does not answer,
// those `others` tell of (the X11 windows alone).
class ShellApplications : public ApplicationWindows
{
public:
    ShellApplications(std::shared_ptr<ShellExtension> extension, ApplicationIndex index,
                      std::unique_ptr<ApplicationWindows> others);
    ~ShellApplications() override;

    QHash<qint32, RunningApplication> runningApplications() override;
    void quit(qint32 pid) override;

private:
    std::shared_ptr<ShellExtension> m_extensionOwner;
    ShellExtension &m_extension;
    ApplicationIndex m_index;
    std::unique_ptr<ApplicationWindows> m_others;
};
