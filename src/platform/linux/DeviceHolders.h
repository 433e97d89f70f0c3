// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DeviceUser.h"

#include <QStringList>

namespace DeviceHolders {

// At most this many processes and open files of each are looked at in one search.
constexpr int maxProcesses = 65536;
constexpr int maxFilesPerProcess = 65536;

// The processes in `proc` (a /proc folder) that hold one of `paths` open, named by their kernel
// name, skipping `skipPid`. Processes that cannot be looked into are passed over.
QList<DeviceUser> holdersOf(const QStringList &paths, const QString &proc, qint32 skipPid);

} // namespace DeviceHolders
