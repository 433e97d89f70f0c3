// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>

#include <functional>

// The running applications as one window system tells of them.
class ApplicationWindows
{
public:
    virtual ~ApplicationWindows() = default;
    virtual QHash<qint32, RunningApplication> runningApplications() = 0;
    // Asks the application's windows to close; never a kill.
    virtual void quit(qint32 pid) = 0;
};

// Files, links and folders through the desktop; the applications through `applications`, none
// when it is null.
std::unique_ptr<Workspace> createSystemWorkspace(std::unique_ptr<ApplicationWindows> applications);

// Opens files and web links with `openUrl` and reveals them through the file manager that owns
// org.freedesktop.FileManager1 on `bus`. When no file manager answers, the file's folder is
// opened with `openUrl` instead.
std::unique_ptr<Workspace> createFileManagerWorkspace(const QDBusConnection &bus,
                                                      std::function<void(const QUrl &)> openUrl);

// The folder that holds `file`, as a URL ending in "/"; the root holds itself.
QUrl parentFolder(const QUrl &file);
