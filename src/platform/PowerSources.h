// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

// The machine's power sources, each described with the keys "Type" ("InternalBattery" for
// the built-in battery), "Current Capacity", "Max Capacity", "Is Charging" and
// "Power Source State" ("AC Power" on the charger).
class PowerSources : public QObject
{
    Q_OBJECT

public:
    // Absent when the system gives no snapshot at all.
    virtual std::optional<QList<QVariantMap>> descriptions() const = 0;
    // Starts telling of changes through changed(); false when it cannot.
    virtual bool watch() = 0;

signals:
    void changed();
};

std::unique_ptr<PowerSources>
createSystemPowerSources(const QString &sysfsRoot = QStringLiteral("/sys"));
