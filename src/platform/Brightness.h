// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The built-in display's brightness, 0 to 1, and notice of its changes. Notices arrive on the
// main thread.
class Brightness : public QObject
{
    Q_OBJECT

public:
    // Absent when there is no such display or it cannot be read.
    virtual std::optional<float> read() const = 0;
    // Starts telling of changes through changed(); false when it cannot.
    virtual bool watch() = 0;

signals:
    void changed();
};

// `sysfsRoot` is where the kernel's device tree is mounted ("/sys"; tests give a folder).
std::unique_ptr<Brightness>
createSystemBrightness(const QString &sysfsRoot = QStringLiteral("/sys"));
