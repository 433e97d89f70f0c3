// SPDX-License-Identifier: GPL-3.0-or-later
// The running applications as the system's workspace tells them on Fenlo's display, one
// "PID<TAB>NAME<TAB>ICON" line each in the order of the ids; "quit PID" asks one to quit.
#include "platform/Workspace.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const auto workspace = createSystemWorkspace();
    if (argc == 3 && qstrcmp(argv[1], "quit") == 0) {
        workspace->quit(QByteArray(argv[2]).toInt());
        return 0;
    }
    if (argc != 1)
        return 2;
    const QHash<qint32, RunningApplication> applications = workspace->runningApplications();
    QList<qint32> pids = applications.keys();
    std::sort(pids.begin(), pids.end());
    for (const qint32 pid : pids) {
        const RunningApplication &application = applications[pid];
        std::printf("%d\t%s\t%s\n", pid, qPrintable(application.name),
                    qPrintable(application.icon));
    }
    return 0;
}
