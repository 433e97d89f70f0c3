// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>
#include <QString>

#include <optional>

class QIODevice;

// The settings file: Qt's INI text, in the same place and readable by any QSettings::IniFormat
// reader, but read through a parser of Fenlo's own. Qt's INI reader decodes "@Variant(...)"
// values recursively and takes the whole file in, so a crafted file could overflow the stack
// or fill memory at every start. This one keeps only Fenlo's keys ("fenlo." in [General]) and
// only the shapes Fenlo stores: texts, byte arrays, numbers, booleans and flat lists of them.
namespace SettingsFile {

// Fenlo's own values take a few kilobytes; the longest note (1 MiB, up to 3 MiB as UTF-8 and
// escapes) and a shelf of tens of thousands of paths a few megabytes more. A bigger file is not
// Fenlo's and is not read, and Fenlo writes none.
inline constexpr qint64 maxBytes = 16 << 20;
// The shelf's paths are the longest list; a list this long is not Fenlo's either (a file of
// commas would otherwise cost dozens of bytes of memory per byte).
inline constexpr qsizetype maxListMembers = 1'000'000;
inline constexpr auto keyPrefix = "fenlo.";

// Qt's INI format with Fenlo's reader and writer, registered on first use.
QSettings::Format format();

// Fenlo's keys in an INI text, each with the value Qt's INI reader gives it. Values that nest
// (a list in a list), lists longer than maxListMembers and values of any other type are left
// out, and so is every other key.
QSettings::SettingsMap parse(QByteArrayView text);
// INI text that Qt's INI reader and parse() both read back as `map`. Keys that are not Fenlo's
// and values of other shapes are left out.
QByteArray serialize(const QSettings::SettingsMap &map);

// The format's two ends. read() takes at most maxBytes from the device; more reads as empty.
// write() fails, said once on standard error, rather than write what read() would not take
// (more than maxBytes, or a list longer than maxListMembers): the file then keeps what was saved
// last, and the next write that fits saves everything.
bool read(QIODevice &device, QSettings::SettingsMap &map);
bool write(QIODevice &device, const QSettings::SettingsMap &map);

// A store whose file is larger than maxBytes starts empty (its reader read nothing); the file
// is then renamed to "<file>.damaged", so that the first write cannot replace it. Returns the
// line to say on standard error when that happened.
std::optional<QString> setAsideIfTooLarge(QSettings &store);

} // namespace SettingsFile
