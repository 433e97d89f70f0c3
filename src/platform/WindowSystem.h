// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/FullScreen.h"
#include "platform/PanelWindow.h"
#include "platform/Pasteboard.h"
#include "platform/Pointer.h"
#include "platform/TopBar.h"
#include "platform/Workspace.h"

#include <QByteArray>

#include <functional>
#include <memory>

// Which display server Fenlo talks to, decided once from the session before the GUI starts.
namespace WindowSystem {

// What the session offers, as far as the choice needs it.
struct Session
{
    // QT_QPA_PLATFORM as the user left it; empty when unset.
    QByteArray requestedPlatform;
    bool waylandDisplay = false;
    // Whether the Wayland compositor lets a client place its own panel (wlr layer-shell).
    bool layerShell = false;
    // XDG_CURRENT_DESKTOP names GNOME.
    bool gnome = false;
};

struct Choice
{
    // The Qt platform plugin to ask for; empty leaves the user's choice alone.
    QByteArray platform;
    // A Wayland session whose compositor cannot take the panel: say once that XWayland serves.
    bool withoutLayerShell = false;
    // GNOME's Wayland session with the panel in XWayland: the pointer and the windows are
    // asked of GNOME Shell, through Fenlo's extension.
    bool gnomeShell = false;

    bool operator==(const Choice &) const = default;
};

Choice decide(const Session &session);

// Reads the session, asks the compositor what it offers if it has to, and sets the platform
// for Qt. Call before the QGuiApplication is built.
void choose();

// Whether the application runs as a native Wayland client. Call after QGuiApplication is built.
bool isWayland();

// Whether XDG_CURRENT_DESKTOP's list (such as "ubuntu:GNOME") names GNOME.
bool namesGnome(const QByteArray &currentDesktop);

// The pointer port and the panel go together: where the pointer is seen only over the
// panel's own surface, the one reads what the other sees.
struct PanelAndPointer
{
    std::unique_ptr<PointerPort> pointer;
    std::function<std::unique_ptr<PanelWindow>()> createPanel;
};

PanelAndPointer createPanelAndPointer();

// The clipboard: on Wayland seen as a clipboard manager sees it where the compositor allows
// one, since Qt's clipboard there sees only the copies made while Fenlo has the focus.
std::unique_ptr<Pasteboard> createPasteboard();

// Files, links and the running applications: on Wayland the applications are known by the
// windows the compositor tells of, where it tells of them.
std::unique_ptr<Workspace> createWorkspace();

// The desktop's top bar, where Fenlo can move its clock aside.
std::unique_ptr<TopBar> createTopBar();

// Whether the active window is full screen: from the X server's window manager hints, the
// Wayland compositor's window list, or GNOME Shell through Fenlo's extension; where none of
// them tells, a port that cannot tell.
std::unique_ptr<FullScreenPort> createFullScreen();

} // namespace WindowSystem
