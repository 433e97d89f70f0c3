// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/LoginItem.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The XDG autostart entry that starts a program at login. The program is given as its path's
// bytes, which need not be text.
namespace Autostart {

// The Exec command line that starts `program`, quoted for the command line but not yet
// escaped for the file; absent for a path the entry cannot hold (not an absolute path, not
// UTF-8, or holding a control character such as a line break).
std::optional<QString> commandLine(const QByteArray &program);
// The whole entry for `program`; absent when commandLine is.
std::optional<QByteArray> entry(const QByteArray &program);
// Whether the entry's bytes start `program` and are not switched off by the desktop. Entries
// written before they carried TryExec count as well.
bool startsProgram(const QByteArray &entryBytes, const QByteArray &program);

} // namespace Autostart

// A login item kept as the entry file `entryPath` that starts `program`.
std::unique_ptr<LoginItem> createAutostartLoginItem(const QByteArray &program,
                                                    const QString &entryPath);
