// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>
#include <optional>

// How much memory the machine has and how much of it is in use, in GiB.
class MemoryCounters
{
public:
    virtual ~MemoryCounters() = default;
    // Memory in use now; absent when the kernel's counters cannot be read. Blocking but quick;
    // asked from the monitor's work queue.
    virtual std::optional<double> usedGB() const = 0;
    // The installed memory; 0 when unknown.
    virtual double totalGB() const = 0;
};

std::unique_ptr<MemoryCounters>
createSystemMemoryCounters(const QString &procRoot = QStringLiteral("/proc"));
