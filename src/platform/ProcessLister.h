// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// One look at the running processes.
struct ProcessListing
{
    // One line a process, four columns parted by spaces: pid, CPU percentage (100 is one whole
    // processor), resident size in KiB, and the executable's name, which may hold spaces.
    QByteArray text;
    // The whole machine's load over the same time, 0 to 100, when the system tells it;
    // otherwise it is worked out from the processes' CPU.
    std::optional<double> machineLoad;
    // Processors at work now; a count below 1 counts as 1.
    int processors = 1;
};

// The system's process list. Blocking, and not for the main thread: it is asked on the monitor's
// own work queue, one call at a time, so an implementation may keep what it saw last time.
class ProcessLister
{
public:
    virtual ~ProcessLister() = default;
    // Absent when the list cannot be read at all.
    virtual std::optional<ProcessListing> list() = 0;
};

// `procRoot` is where the kernel's process file system is mounted ("/proc"; tests give a folder).
// The first list is measured over a short wait of its own, later ones over the time since the
// one before.
std::unique_ptr<ProcessLister>
createSystemProcessLister(const QString &procRoot = QStringLiteral("/proc"));
