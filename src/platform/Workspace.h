// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

struct RunningApplication
{
    // Display name in the user's language; may be empty.
    QString name;
    // A theme icon name or an absolute image path; empty when it has none.
    QString icon;
    // An ordinary application the user started and may quit, not a helper or a panel.
    bool regular = false;

    bool operator==(const RunningApplication &) const = default;
};

// The desktop's own handling of files, links and applications: opening a file with its default
// application, showing one in the file manager, opening a web link in the browser, and the
// running applications. Nothing here waits for the desktop or reports a failure.
class Workspace
{
public:
    virtual ~Workspace() = default;
    // Only a local file URL is acted on.
    virtual void open(const QUrl &file) = 0;
    // Shows the file manager with `file` selected.
    virtual void reveal(const QUrl &file) = 0;
    // Only an http or https link with a host is acted on.
    virtual void openLink(const QUrl &link) = 0;

    // The applications running now, by process id: the processes that own a normal top-level
    // window. Asked on the main thread, so it answers from what it can learn quickly.
    virtual QHash<qint32, RunningApplication> runningApplications() { return {}; }
    // Asks the application behind `pid` to quit the way its own Quit command would, so it may
    // ask to save first; never a kill. A pid that is no running application is ignored.
    virtual void quit(qint32 pid) { Q_UNUSED(pid); }
};

std::unique_ptr<Workspace> createSystemWorkspace();
