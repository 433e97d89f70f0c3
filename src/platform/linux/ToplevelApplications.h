// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Toplevels.h"
#include "platform/linux/ApplicationIndex.h"
#include "platform/linux/Workspace.h"

#include <functional>
#include <memory>

// One process, as far as telling which one shows a window needs.
struct ProcessEntry
{
    qint32 pid = 0;
    qint32 parent = 0;
    // The base name of its executable; empty for another user's process, which no window of
    // ours names.
    QString program;
};

// The applications behind windows that the compositor tells of by application id alone. A
// window is put down to a process only when exactly one of the user's programs can show it:
// the program that the id names (the executable's own name or its desktop entry's program)
// runs as one process, or as one process and its descendants. Otherwise its process stays a
// plain process, so that quitting never reaches a program the user did not mean.
class ToplevelApplications : public ApplicationWindows
{
public:
    using ProcessList = std::function<QList<ProcessEntry>()>;

    ToplevelApplications(std::unique_ptr<ToplevelsPort> toplevels, ApplicationIndex index,
                         ProcessList processes);

    // The processes now running, read from /proc.
    static QList<ProcessEntry> systemProcesses();

    QHash<qint32, RunningApplication> runningApplications() override;
    // Asks every window whose id was put down to `pid` to close.
    void quit(qint32 pid) override;

private:
    // The process each application id was put down to.
    QHash<QString, qint32> owners(const QList<Toplevel> &toplevels);

    std::unique_ptr<ToplevelsPort> m_toplevels;
    ApplicationIndex m_index;
    ProcessList m_processes;
};
