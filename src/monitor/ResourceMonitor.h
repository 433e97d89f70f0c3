// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/SerialQueue.h"
#include "monitor/ProcessSampler.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MemoryCounters;
class ProcessLister;
class Workspace;

// One process as the monitor tab shows it; its pid names its row.
struct ProcessRow
{
    Q_GADGET
    Q_PROPERTY(qint32 pid MEMBER pid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(double cpu MEMBER cpu)
    Q_PROPERTY(double memoryMB MEMBER memoryMB)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool isApp MEMBER isApp)

public:
    qint32 pid = 0;
    // The running application's name when the process is one that has a name, else as listed.
    QString name;
    double cpu = 0;
    double memoryMB = 0;
    // The running application's icon, a theme name or an absolute path; empty when none.
    QString icon;
    // An ordinary application other than Fenlo itself: only these may be asked to quit.
    bool isApp = false;

    bool operator==(const ProcessRow &) const = default;
};

// The machine's CPU load, its memory in use and its heaviest processes. It samples only when
// asked (the monitor tab when it comes into view, the heartbeat while it stays in view, a new
// sort key), one run at a time, on its own work queue.
class ResourceMonitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(double cpuPercent READ cpuPercent NOTIFY cpuPercentChanged)
    Q_PROPERTY(double memoryUsedGB READ memoryUsedGB NOTIFY memoryUsedGBChanged)
    Q_PROPERTY(QList<ProcessRow> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(ProcessSort sort READ sort NOTIFY sortChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(double memoryTotalGB READ memoryTotalGB CONSTANT)

public:
    struct Ports
    {
        ProcessLister &lister;
        MemoryCounters &memory;
        // Tells which processes are applications; without it none is.
        Workspace *workspace = nullptr;
    };

    explicit ResourceMonitor(Ports ports, QObject *parent = nullptr);
    ~ResourceMonitor() override;

    double cpuPercent() const { return m_cpuPercent; }
    double memoryUsedGB() const { return m_memoryUsedGB; }
    const QList<ProcessRow> &rows() const { return m_rows; }
    ProcessSort sort() const { return m_sort; }
    bool loaded() const { return m_loaded; }
    double memoryTotalGB() const { return m_memoryTotalGB; }
    // A run is in flight.
    bool busy() const { return m_busy; }

    // Starts a run unless one is in flight, which then stands in for it.
    void refresh();
    // A new key is published at once and sampled anew; the current key changes nothing.
    void setSort(ProcessSort sort);
    // Asks the application behind a row to quit; nothing for a row that is no application.
    void quit(qint32 pid);

signals:
    void cpuPercentChanged();
    void memoryUsedGBChanged();
    void rowsChanged();
    void sortChanged();
    void loadedChanged();
    // A run has been published, whatever it brought.
    void applied();

private:
    void apply(const std::optional<ResourceSnapshot> &snapshot);

    Ports m_ports;
    double m_cpuPercent = 0;
    double m_memoryUsedGB = 0;
    QList<ProcessRow> m_rows;
    ProcessSort m_sort = ProcessSort::cpu;
    bool m_loaded = false;
    const double m_memoryTotalGB;
    bool m_busy = false;
    // Last, so that it is drained first when the monitor goes.
    SerialQueue m_queue{"fenlo.monitor"};
};
