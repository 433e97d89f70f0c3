// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Readers of the kernel's process files. Each takes what a file held, anything at all, and gives
// absent for what does not read as the kernel writes it.
namespace ProcFs {

// What /proc/PID/stat tells of one process.
struct TaskStat
{
    // The name the kernel keeps for it: any bytes but NUL, at most 15 of them, may hold spaces
    // and parentheses.
    QByteArray comm;
    // User plus system CPU time, in clock ticks.
    quint64 cpuTicks = 0;
    // When it started, in clock ticks since boot; tells a process from a later one with its pid.
    quint64 startTime = 0;
    // Resident pages.
    quint64 residentPages = 0;

    bool operator==(const TaskStat &) const = default;
};
std::optional<TaskStat> taskStat(QByteArrayView text);
// The parent's pid from the same line; 0 for a process the kernel itself started.
std::optional<qint32> parentPid(QByteArrayView text);

// The whole machine's CPU time from /proc/stat's first line, in clock ticks.
struct CpuTimes
{
    quint64 busy = 0;
    quint64 total = 0;

    bool operator==(const CpuTimes &) const = default;
};
std::optional<CpuTimes> cpuTimes(QByteArrayView text);
// The load between two readings, 0 to 100; absent when no time passed or the counters went back.
std::optional<double> load(const CpuTimes &before, const CpuTimes &after);

// One "Key:   value kB" field of /proc/meminfo, in KiB.
std::optional<quint64> memInfoKiB(QByteArrayView text, QByteArrayView key);

// The name a process is listed under: its kernel name, or, when that was cut at 15 bytes, the
// base name of the program in its command line that the cut name begins. Never empty of
// meaning: bytes that are not UTF-8 and control characters (line breaks included) become
// U+FFFD, so that one line stays one process.
QByteArray displayName(const QByteArray &comm, QByteArrayView cmdline);

// One line of the four-column listing, with its line feed; an empty name still makes a line.
void appendLine(QByteArray &out, qint32 pid, double cpuPercent, quint64 residentKiB,
                const QByteArray &name);

} // namespace ProcFs
