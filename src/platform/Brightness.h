// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>
#include <optional>

// The built-in display's brightness, 0 to 1.
class Brightness
{
public:
    virtual ~Brightness() = default;
    // Absent when there is no such display or it cannot be read.
    virtual std::optional<float> read() const = 0;
};

// `sysfsRoot` is where the kernel's device tree is mounted ("/sys"; tests give a folder).
std::unique_ptr<Brightness>
createSystemBrightness(const QString &sysfsRoot = QStringLiteral("/sys"));
