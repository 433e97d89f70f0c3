// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class MemoryCounters;
class ProcessLister;
struct ProcessListing;

// The key the heaviest processes are chosen and ordered by. Not stored: every launch starts
// with `cpu`.
enum class ProcessSort
{
    cpu,
    memory
};

// One accepted line of the process listing.
struct ProcessSample
{
    qint32 pid = 0;
    // As listed, trimmed of blanks at both ends; may be empty.
    QString name;
    // As listed, where 100 is one whole processor; above 100 passes through.
    double cpu = 0;
    // Resident size in MiB.
    double memoryMB = 0;

    bool operator==(const ProcessSample &) const = default;
};

// One sampling run, handed from the work queue to the main thread.
struct ResourceSnapshot
{
    // The whole machine, 0 to 100.
    double cpuPercent = 0;
    // Absent when the memory counters could not be read.
    std::optional<double> memoryUsedGB;
    // At most `ProcessSampler::topCount`, in display order.
    QList<ProcessSample> top;

    bool operator==(const ResourceSnapshot &) const = default;
};

namespace ProcessSampler {

constexpr int topCount = 8;

struct Parsed
{
    // Every accepted line, in listing order.
    QList<ProcessSample> samples;
    // The CPU of every accepted line, summed.
    double totalCpu = 0;
};

// Reads the four-column listing: pid, CPU, resident KiB, name. The first three columns may be
// parted by several spaces; the name is the rest of the line after the one space that ends the
// third, inner and leading spaces kept, then trimmed. "," reads as the decimal point. A line
// that does not read so is skipped and counts for nothing.
Parsed parse(QStringView listing);

// The whole machine's load from the processes' summed CPU: shared by the processors (at least
// one), at most 100.
double machineLoad(double totalCpu, int processors);

// The heaviest first by `sort`, ties in listing order, cut to `topCount`.
QList<ProcessSample> top(QList<ProcessSample> samples, ProcessSort sort);

// Reads the listing from the text the lister gave; absent when that is not UTF-8.
std::optional<ResourceSnapshot> fromListing(const ProcessListing &listing, ProcessSort sort,
                                            std::optional<double> memoryUsedGB);

// One whole run: lists, parses, keeps the top by `sort` and reads the memory in use. Blocking;
// for the work queue. Absent when the list cannot be had or is not UTF-8.
std::optional<ResourceSnapshot> sample(ProcessSort sort, ProcessLister &lister,
                                       const MemoryCounters &memory);

} // namespace ProcessSampler
