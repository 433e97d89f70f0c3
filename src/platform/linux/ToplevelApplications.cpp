// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/ToplevelApplications.h"

#include "common/BoundedRead.h"
#include "platform/linux/ProcFs.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// Far more than a desktop runs; a listing is cut there.
constexpr int maxProcesses = 65536;
// Deeper than any real chain of a program's own helpers.
constexpr int maxDepth = 64;
// A longer stat file is not needed: one line holds everything, with the parent's id near its
// start.
constexpr qsizetype maxStatBytes = 4096;
constexpr qsizetype maxIconNameLength = 255;

// An application id as a theme icon name, when it can be one.
QString iconName(const QString &appId)
{
    // A slash, a leading dot, a space or excess length rules the id out, and the caller then shows
    // no icon name: "org.gnome.Nautilus" passes, "/opt/tool" gives an empty string.
    if (appId.size() > maxIconNameLength || appId.contains(QLatin1Char('/')) ||
        appId.startsWith(QLatin1Char('.')) || appId.contains(QLatin1Char(' ')))
        return {};
    return appId;
}

// The base name of a process's executable; empty when it cannot be read.
QString executableName(const QByteArray &proc)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((proc + "/exe").constData(), target, sizeof target);
    // readlink neither ends the text with a null nor reports a cut, so a result that fills the
    // whole buffer may be incomplete and is refused.
    if (length <= 0 || size_t(length) >= sizeof target)
        return {};
    QByteArray path(target, length);
    // Linux adds this ten-character suffix when the running executable was removed or replaced, as
    // in an update: "/usr/bin/foo (deleted)" still has to give "foo".
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

ToplevelApplications::ToplevelApplications(std::unique_ptr<ToplevelsPort> toplevels,
                                           ApplicationIndex index, ProcessList processes)
    : m_toplevels(std::move(toplevels)), m_index(std::move(index)),
      m_processes(std::move(processes))
{
}

QList<ProcessEntry> ToplevelApplications::systemProcesses()
{
    QList<ProcessEntry> processes;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return processes;
    // Other users' processes stay in the list without a program name, because a chain of parents
    // may pass through them.
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(proc)) {
        if (processes.size() >= maxProcesses)
            break;
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Names such as "self" or "meminfo" stop strtol before their end, so only entries that are
        // process ids get through.
        if (*end != '\0' || pid <= 0 || pid > INT_MAX)
            continue;
        const QByteArray path = "/proc/" + QByteArray(entry->d_name);
        const auto stat = readBounded(QString::fromLatin1(path + "/stat"), maxStatBytes);
        const auto parent = stat ? ProcFs::parentPid(*stat) : std::nullopt;
        // A process can exit between the directory read and this one; it is then left out.
        if (!parent)
            continue;
        ProcessEntry process{qint32(pid), *parent, {}};
        struct stat status{};
        if (::stat(path.constData(), &status) == 0 && status.st_uid == user)
            process.program = executableName(path);
        processes.append(process);
    }
    ::closedir(proc);
    return processes;
}

// Matches ids to processes by executable name, then reduces the matches for each id to the one
// that no other match started. An id left with no process, or with several, gets no entry in the
// result.
QHash<QString, qint32> ToplevelApplications::owners(const QList<Toplevel> &toplevels)
{
    QHash<QString, qint32> owners;
    QSet<QString> ids;
    for (const Toplevel &toplevel : toplevels) {
        if (!toplevel.appId.isEmpty())
            ids.insert(toplevel.appId);
    }
    // Without ids there is nothing to match, which saves the index refresh and the walk through
    // all processes.
    if (ids.isEmpty())
        return owners;
    m_index.refresh();
    QHash<qint32, qint32> parents;
    QHash<QString, QList<qint32>> byProgram;
    for (const ProcessEntry &process : m_processes()) {
        parents.insert(process.pid, process.parent);
        if (!process.program.isEmpty())
            byProgram[process.program.toLower()].append(process.pid);
    }
    for (const QString &id : std::as_const(ids)) {
        QSet<qint32> candidates;
        // Both names may lead to the same process; the set keeps it from counting twice.
        for (const QString &program : {id.toLower(), m_index.program(id)}) {
            if (program.isEmpty())
                continue;
            for (const qint32 pid : byProgram.value(program))
                candidates.insert(pid);
        }
        // A program that starts helpers of its own, as browsers do, is the one of them that
        // none of the others started.
        QList<qint32> first;
        for (const qint32 pid : std::as_const(candidates)) {
            bool started = false;
            qint32 at = parents.value(pid);
            // With candidates 100, 120 (parent 100) and 130 (parent 125, itself a child of 100),
            // 120 meets 100 at once and 130 meets it one step later, so only 100 remains. An
            // unknown parent reads as 0 and ends the walk; the depth limit ends it should the ids
            // form a loop.
            for (int depth = 0; depth < maxDepth && at > 0 && !started; ++depth) {
                started = candidates.contains(at);
                at = parents.value(at);
            }
            if (!started)
                first.append(pid);
        }
        // Two separately started instances leave two entries here, and nothing tells which of them
        // shows the window.
        if (first.size() == 1)
            owners.insert(id, first.first());
    }
    return owners;
}

QHash<qint32, RunningApplication> ToplevelApplications::runningApplications()
{
    QHash<qint32, RunningApplication> applications;
    const QList<Toplevel> toplevels = m_toplevels->toplevels();
    const QHash<QString, qint32> owners = this->owners(toplevels);
    // The first window of a process names it.
    for (const Toplevel &toplevel : toplevels) {
        // An id without an owner reads as 0 and is skipped below.
        const qint32 pid = owners.value(toplevel.appId);
        if (pid <= 0 || applications.contains(pid))
            continue;
        RunningApplication application;
        application.regular = true;
        if (const auto entry = m_index.find(toplevel.appId, toplevel.appId, {})) {
            application.name = entry->name;
            application.icon = entry->icon;
        } else {
            application.name = toplevel.appId;
            application.icon = iconName(toplevel.appId);
        }
        applications.insert(pid, application);
    }
    return applications;
}

void ToplevelApplications::quit(qint32 pid)
{
    // More than a sanity check: an id without an owner reads as 0 in the loop below, so a pid of 0
    // would close every window that was put down to no process.
    if (pid <= 0)
        return;
    const QList<Toplevel> toplevels = m_toplevels->toplevels();
    // Worked out afresh, so that the pid is held against the processes of this moment and not
    // those of an earlier listing.
    const QHash<QString, qint32> owners = this->owners(toplevels);
    for (const Toplevel &toplevel : toplevels) {
        if (owners.value(toplevel.appId) == pid)
            m_toplevels->close(toplevel.id);
    }
}
