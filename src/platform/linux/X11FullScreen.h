// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/FullScreen.h"

#include <QByteArray>

#include <memory>

// Whether the active window is full screen, as the window manager tells every client:
// _NET_ACTIVE_WINDOW on the root and _NET_WM_STATE on that window, followed through their
// change notices on a connection of its own. Nothing is asked while nothing changes, and no
// answer is waited for, so a server held by another client never holds up the panel.
class X11FullScreen : public FullScreenPort
{
    Q_OBJECT

public:
    explicit X11FullScreen(const QByteArray &displayName);
    ~X11FullScreen() override;

    bool canTell() const override;
    bool activeWindowFullScreen(const QRectF &screen) const override;

private:
    struct Server;
    void readServer();

    std::unique_ptr<Server> m_server;
};
