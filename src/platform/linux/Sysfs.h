// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Values of the kernel's device tree. The parsers take the bytes alone, so that they can be
// tried on any input without a device.
namespace Sysfs {

// One attribute holds at most a page; anything longer is not an attribute.
inline constexpr qint64 maxValueBytes = 4096;

// An attribute's text without surrounding blanks; absent when it cannot be read.
std::optional<QByteArray> readValue(const QString &path);

// A whole decimal integer; absent for anything else or past 64 bits.
std::optional<qint64> integer(const QByteArray &text);
// A finite number; absent for anything else ("nan" and "inf" included).
std::optional<double> number(const QByteArray &text);
// A backlight's level from its "brightness" and "max_brightness" texts, 0 to 1; absent
// when either is not a number or the maximum is not above 0.
std::optional<float> brightnessLevel(const QByteArray &brightness, const QByteArray &maximum);

} // namespace Sysfs
