#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>

#include <functional>

// Opens files and web links with `openUrl` and reveals them through the file manager that owns
// org.freedesktop.FileManager1 on `bus`. When no file manager answers, the file's folder is
// opened with `openUrl` instead.
std::unique_ptr<Workspace> createFileManagerWorkspace(const QDBusConnection &bus,
                                                      std::function<void(const QUrl &)> openUrl);

// The folder that holds `file`, as a URL ending in "/"; the root holds itself.
QUrl parentFolder(const QUrl &file);
