// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/Sysfs.h"

#include "common/BoundedRead.h"

#include <algorithm>
#include <cmath>

namespace Sysfs {

std::optional<QByteArray> readValue(const QString &path)
{
    const auto bytes = readBounded(path, maxValueBytes);
    if (!bytes)
        return std::nullopt;
    // The kernel ends most attributes with a newline: "50\n" becomes "50". An empty attribute
    // gives an empty text, not an absent one.
    return bytes->trimmed();
}

std::optional<qint64> integer(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> number(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<float> brightnessLevel(const QByteArray &brightness, const QByteArray &maximum)
{
    const auto now = number(brightness);
    const auto max = number(maximum);
    // Rules out a division by zero. After it, "120" of "240" gives 0.5, "300" of "240" gives 1 and
    // a negative brightness gives 0.
    if (!now || !max || !(*max > 0))
        return std::nullopt;
    // A quotient of finite numbers may still overflow to infinity; the clamp brings it back.
    return float(std::clamp(*now / *max, 0.0, 1.0));
}

} // namespace Sysfs
