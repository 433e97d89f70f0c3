// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/Processes.h"
#include "support/ScreenReader.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// KDE's compositor (kwin_wayland, 5.27 on Debian 12) as a Wayland session of the test's own,
// drawn into a window of a virtual X server: KWin takes its pointer and keys from that window,
// so the test moves, clicks and types through the X server as a hand would, and reads the
// screen there. Stopped when destroyed.
class NestedKWin
{
public:
    // `busAddress` is the session bus KWin registers its services on.
    NestedKWin(const QSize &size, const QString &busAddress);
    ~NestedKWin();

    bool isRunning() const { return m_error.isEmpty(); }
    // Why it did not start; empty while it runs.
    QString error() const { return m_error; }

    // `base` with what a client needs to reach this compositor and no X display.
    QProcessEnvironment clientEnvironment(QProcessEnvironment base) const;

    bool moveCursor(const QPoint &at);
    bool click();
    // Types `text` on the seat's keyboard, or presses the named key ("Escape").
    bool type(const QString &text);
    bool key(const QString &name);
    QImage grab(const QRect &area) const;
    bool screenshot(const QString &path) const;

private:
    // Whether KWin's window is on the X server.
    bool hasWindow() const;
    bool xdotool(const QStringList &arguments);

    VirtualDisplay m_x;
    QTemporaryDir m_dir;
    QProcess m_kwin;
    QString m_socket;
    QString m_error;
    std::unique_ptr<ScreenReader> m_screen;
};
