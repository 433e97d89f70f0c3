// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ShellApplications.h"

#include "platform/linux/gnome/ShellExtension.h"

#include <QCoreApplication>

ShellApplications::ShellApplications(std::shared_ptr<ShellExtension> extension,
                                     ApplicationIndex index,
                                     std::unique_ptr<ApplicationWindows> others)
    : m_extensionOwner(std::move(extension)), m_extension(*m_extensionOwner),
      m_index(std::move(index)), m_others(std::move(others))
{
}

ShellApplications::~ShellApplications() = default;

QHash<qint32, RunningApplication> ShellApplications::runningApplications()
{
    if (!m_extension.isAvailable())
        return m_others ? m_others->runningApplications() : QHash<qint32, RunningApplication>();
    QHash<qint32, RunningApplication> applications;
    const qint32 fenlo = qint32(QCoreApplication::applicationPid());
    m_index.refresh();
    // The lowest window of a process names it.
    for (const ShellWindow &window : m_extension.windows()) {
        if (window.pid <= 0 || window.pid == fenlo || applications.contains(window.pid))
            continue;
        RunningApplication application;
        application.regular = true;
        if (const auto entry = m_index.find(window.appId, window.appId, {})) {
            application.name = entry->name;
            application.icon = entry->icon;
        } else {
            application.name = window.appId;
        }
        applications.insert(window.pid, application);
    }
    return applications;
}

void ShellApplications::quit(qint32 pid)
{
    if (!m_extension.isAvailable()) {
        if (m_others)
            m_others->quit(pid);
        return;
    }
    for (const ShellWindow &window : m_extension.windows()) {
        if (window.pid == pid) {
            m_extension.closeWindows(pid);
            return;
        }
    }
}
