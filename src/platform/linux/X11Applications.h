// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Workspace.h"
#include "platform/linux/ApplicationIndex.h"
#include "platform/linux/Workspace.h"

#include <QByteArray>
#include <QHash>

#include <memory>

// The applications behind the normal top-level windows of an X server: the window manager's
// client list, or the mapped top-level windows when no window manager runs. Talks to the server
// over a connection of its own, opened on first use, so that its requests and the timestamps it
// needs never mix with the toolkit's events.
class X11Applications : public ApplicationWindows
{
public:
    X11Applications(QByteArray displayName, ApplicationIndex index);
    ~X11Applications() override;

    QHash<qint32, RunningApplication> runningApplications() override;
    // Asks each normal window of `pid` that accepts WM_DELETE_WINDOW to close: through the window
    // manager's _NET_CLOSE_WINDOW when it offers that, else with the message itself. A window
    // that cannot be asked is left alone, as closing it could only be forced.
    void quit(qint32 pid) override;

private:
    struct Server;
    Server *server();

    QByteArray m_displayName;
    ApplicationIndex m_index;
    std::unique_ptr<Server> m_server;
};
