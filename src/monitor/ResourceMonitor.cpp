// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/ResourceMonitor.h"

#include "platform/MemoryCounters.h"
#include "platform/ProcessLister.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <cmath>

namespace {

// Samples the heaviest processes in the background, one run at a time, and publishes the result on
// the main thread. refresh() takes the busy flag and queues the sampling; the finished snapshot is
// posted back through the application's event loop, where apply() releases the flag and signals
// the values that changed. Both ends touch the monitor's members on the main thread, so the flag,
// the sort key and the rows need no lock.
double knownTotal(double gigabytes)
{
    return std::isfinite(gigabytes) && gigabytes > 0 ? gigabytes : 0.0;
}

} // namespace

ResourceMonitor::ResourceMonitor(Ports ports, QObject *parent)
    : QObject(parent), m_ports(ports), m_memoryTotalGB(knownTotal(ports.memory.totalGB()))
{
}

ResourceMonitor::~ResourceMonitor() = default;

void ResourceMonitor::refresh()
{
    if (m_busy)
        return;
    m_busy = true;
    const QPointer<ResourceMonitor> self(this);
    // The sort key is copied and the ports go in as plain pointers, so the work itself reads no
    // member of the monitor. The lister and the memory counters must therefore live until the run
    // has ended.
    m_queue.async([self, sort = m_sort, lister = &m_ports.lister, memory = &m_ports.memory] {
        auto snapshot = ProcessSampler::sample(sort, *lister, *memory);
        // Handed to the application object, which outlives the monitor; the monitor itself is
        // looked at only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, snapshot = std::move(snapshot)] {
                if (self)
                    self->apply(snapshot);
            },
            Qt::QueuedConnection);
    });
}

void ResourceMonitor::setSort(ProcessSort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
    refresh();
}

void ResourceMonitor::quit(qint32 pid)
{
    // The published rows decide, so the pid must belong to a row still shown, and `isApp` has
    // already ruled out this process itself.
    for (const ProcessRow &row : std::as_const(m_rows)) {
        if (row.pid == pid && row.isApp && m_ports.workspace) {
            m_ports.workspace->quit(pid);
            return;
        }
    }
}

void ResourceMonitor::apply(const std::optional<ResourceSnapshot> &snapshot)
{
    // Cleared before any signal goes out, so that a handler may call refresh() straight away.
    m_busy = false;
    // A failed run keeps the figures already shown and does not count as loaded.
    if (!snapshot) {
        emit applied();
        return;
    }
    if (snapshot->cpuPercent != m_cpuPercent) {
        m_cpuPercent = snapshot->cpuPercent;
        emit cpuPercentChanged();
    }
    if (snapshot->memoryUsedGB && *snapshot->memoryUsedGB != m_memoryUsedGB) {
        m_memoryUsedGB = *snapshot->memoryUsedGB;
        emit memoryUsedGBChanged();
    }

    const qint64 ownPid = QCoreApplication::applicationPid();
    const QHash<qint32, RunningApplication> applications =
        m_ports.workspace && !snapshot->top.isEmpty() ? m_ports.workspace->runningApplications()
                                                      : QHash<qint32, RunningApplication>();
    QList<ProcessRow> rows;
    rows.reserve(snapshot->top.size());
    for (const ProcessSample &sample : snapshot->top) {
        ProcessRow row{sample.pid, sample.name, sample.cpu, sample.memoryMB, {}, false};
        const auto application = applications.constFind(sample.pid);
        if (application != applications.constEnd()) {
            if (!application->name.isEmpty())
                row.name = application->name;
            row.icon = application->icon;
            row.isApp = application->regular && sample.pid != ownPid;
        }
        rows.append(std::move(row));
    }
    if (rows != m_rows) {
        m_rows = std::move(rows);
        emit rowsChanged();
    }
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
    emit applied();
}
