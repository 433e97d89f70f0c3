// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ProcessLister.h"

#include "common/BoundedRead.h"
#include "platform/linux/ProcFs.h"

#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// A stat line is a few hundred bytes. A command line is read only for its program's name, and
// only for names the kernel cut; browsers' run to several KiB, and a longer one keeps the cut
// name.
constexpr qint64 statBytes = 4096;
constexpr qint64 cmdlineBytes = 256 * 1024;
constexpr qint64 systemStatBytes = 1 << 20;
// More processes than any machine runs; the listing stays bounded whatever /proc holds.
constexpr int maxProcesses = 1 << 17;
constexpr auto firstWindow = std::chrono::milliseconds(250);

struct Seen
{
    quint64 startTime = 0;
    quint64 cpuTicks = 0;
};

struct Scan
{
    struct Process
    {
        qint32 pid;
        ProcFs::TaskStat stat;
    };
    std::vector<Process> processes;
    std::optional<ProcFs::CpuTimes> cpu;
    std::chrono::steady_clock::time_point at;
};

class ProcLister final : public ProcessLister
{
public:
    explicit ProcLister(const QString &root) : m_root(root) {}

    std::optional<ProcessListing> list() override
    {
        if (!m_hasPrevious) {
            // Nothing to measure against yet: look twice, a moment apart.
            if (!remember(scan()))
                return std::nullopt;
            QThread::msleep(firstWindow.count());
        }
        Scan now = scan();
        if (now.processes.empty() && !now.cpu)
            return std::nullopt;

        const double seconds = std::chrono::duration<double>(now.at - m_previousAt).count();
        const double ticksPerSecond = double(m_ticksPerSecond);
        ProcessListing listing;
        listing.text.reserve(qsizetype(now.processes.size()) * 40);
        for (const Scan::Process &process : now.processes) {
            const auto before = m_seen.constFind(process.pid);
            quint64 ticks = process.stat.cpuTicks;
            // A process not seen last time began since: all its time is in the window.
            if (before != m_seen.constEnd() && before->startTime == process.stat.startTime)
                ticks = ticks >= before->cpuTicks ? ticks - before->cpuTicks : 0;
            const double cpu = seconds > 0 ? double(ticks) / ticksPerSecond / seconds * 100.0 : 0.0;
            const QByteArray name = ProcFs::displayName(process.stat.comm, commandLine(process));
            ProcFs::appendLine(listing.text, process.pid, cpu,
                               process.stat.residentPages * m_pageKiB, name);
        }
        if (m_previousCpu && now.cpu)
            listing.machineLoad = ProcFs::load(*m_previousCpu, *now.cpu);
        listing.processors = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
        remember(std::move(now));
        return listing;
    }

private:
    QByteArray commandLine(const Scan::Process &process) const
    {
        // Only a name the kernel cut short needs the longer one.
        if (process.stat.comm.size() != 15)
            return {};
        return readBounded(m_root + QLatin1Char('/') + QString::number(process.pid) +
                               QStringLiteral("/cmdline"),
                           cmdlineBytes)
            .value_or(QByteArray());
    }

    Scan scan() const
    {
        Scan result;
        result.at = std::chrono::steady_clock::now();
        if (const auto stat = readBounded(m_root + QStringLiteral("/stat"), systemStatBytes))
            result.cpu = ProcFs::cpuTimes(*stat);
        DIR *dir = ::opendir(QFile::encodeName(m_root).constData());
        if (!dir)
            return result;
        while (const dirent *entry = ::readdir(dir)) {
            qint32 pid = 0;
            const char *name = entry->d_name;
            const auto [end, error] = std::from_chars(name, name + strlen(name), pid);
            if (error != std::errc() || *end != '\0' || pid <= 0)
                continue;
            // A process may end between the listing and the read: it is simply not there.
            const auto text = readBounded(m_root + QLatin1Char('/') + QLatin1String(name) +
                                              QStringLiteral("/stat"),
                                          statBytes);
            if (!text)
                continue;
            if (auto stat = ProcFs::taskStat(*text))
                result.processes.push_back({pid, std::move(*stat)});
            if (result.processes.size() >= size_t(maxProcesses))
                break;
        }
        ::closedir(dir);
        return result;
    }

    bool remember(Scan scan)
    {
        if (scan.processes.empty() && !scan.cpu)
            return false;
        m_seen.clear();
        m_seen.reserve(qsizetype(scan.processes.size()));
        for (const Scan::Process &process : scan.processes)
            m_seen.insert(process.pid, {process.stat.startTime, process.stat.cpuTicks});
        m_previousCpu = scan.cpu;
        m_previousAt = scan.at;
        m_hasPrevious = true;
        return true;
    }

    const QString m_root;
    const long m_ticksPerSecond = std::max(1L, sysconf(_SC_CLK_TCK));
    const quint64 m_pageKiB = quint64(std::max(1024L, sysconf(_SC_PAGESIZE))) / 1024;
    QHash<qint32, Seen> m_seen;
    std::optional<ProcFs::CpuTimes> m_previousCpu;
    std::chrono::steady_clock::time_point m_previousAt;
    bool m_hasPrevious = false;
};

} // namespace

std::unique_ptr<ProcessLister> createSystemProcessLister(const QString &procRoot)
{
    return std::make_unique<ProcLister>(procRoot);
}
