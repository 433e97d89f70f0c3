// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace DesktopEntry {

// Real entries are a few kilobytes; a bigger file is not read at all.
inline constexpr qint64 maxFileBytes = 1 << 20;

// The keys and values of a .desktop file's [Desktop Entry] group, values unescaped;
// empty when it cannot be read or is bigger than maxFileBytes.
QHash<QString, QString> read(const QString &path);
// The same for the file's bytes.
QHash<QString, QString> parse(const QByteArray &bytes);

// The value of a localestring `key` in the first of `languages` (as "es-ES", "es_ES@euro" or
// "es") the entry has it for, else the unlocalized value.
QString localized(const QHash<QString, QString> &entry, const QString &key,
                  const QStringList &languages);

// A text as a string value in the file: backslashes and line breaks escaped.
QString escape(const QString &value);

} // namespace DesktopEntry
