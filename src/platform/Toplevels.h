// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

// One top-level window of another program, as a taskbar sees it.
struct Toplevel
{
    // Ours, for as long as the window lives; never reused.
    quint64 id = 0;
    // The application id the program gave the window (by convention its desktop entry's name),
    // as plain text; may be empty.
    QString appId;

    bool operator==(const Toplevel &) const = default;
};

// The top-level windows the compositor tells of, followed as they come and go. It tells of no
// process behind them.
class ToplevelsPort
{
public:
    virtual ~ToplevelsPort() = default;
    virtual QList<Toplevel> toplevels() const = 0;
    // Asks the window's program to close it as its own close button would, so that it may ask
    // to save first; never a kill. An id that is gone is ignored.
    virtual void close(quint64 id) = 0;
};

// Whether the activated window is full screen, as the compositor tells of the windows' states
// and outputs. No QObject: it lives in the Wayland module, which carries no Qt meta-objects
// of the core's.
class ToplevelStatesPort
{
public:
    virtual ~ToplevelStatesPort() = default;
    // On the screen whose frame (global coordinates) is `screen`; a window on no output the
    // compositor named counts as on every screen.
    virtual bool activeWindowFullScreen(const QRectF &screen) const = 0;
    // Called whenever a window's states or outputs changed, or a window went.
    std::function<void()> changed;
};
