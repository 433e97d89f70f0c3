// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Toplevels.h"
#include "platform/WindowSystem.h"

// The Wayland ports live in a module of their own, opened only in a Wayland session: the
// libraries they bring cost an X11 session memory for nothing all day.
namespace WaylandModule {

// Changes whenever the table below does, so that a module from another build is refused.
constexpr int kVersion = 3;

// Where the module is, from the program's folder: beside it in a build, below the helper
// programs once installed.
inline constexpr const char *kPaths[] = {"fenlo-wayland.so",
                                         "../lib/fenlo/modules/fenlo-wayland.so"};
inline constexpr char kEntryPoint[] = "fenloWaylandPorts";

struct Ports
{
    int version = kVersion;
    // Asks the compositor over a connection of its own; usable before the GUI starts.
    bool (*offersLayerShell)() = nullptr;
    WindowSystem::PanelAndPointer (*createPanelAndPointer)() = nullptr;
    // The clipboard as a clipboard manager sees it; null where the compositor allows none.
    std::unique_ptr<Pasteboard> (*createDataControlPasteboard)() = nullptr;
    // The clipboard as Qt sees it, for compositors without clipboard managers.
    std::unique_ptr<Pasteboard> (*createQtPasteboard)() = nullptr;
    // The other programs' windows; null where the compositor does not list them.
    std::unique_ptr<ToplevelsPort> (*createForeignToplevels)() = nullptr;
    // Whether the activated window is full screen; null where the compositor does not list
    // windows.
    std::unique_ptr<ToplevelStatesPort> (*createForeignFullScreen)() = nullptr;
};

} // namespace WaylandModule

// The module's one exported symbol.
extern "C" const WaylandModule::Ports *fenloWaylandPorts();
