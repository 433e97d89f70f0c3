// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/wayland/WaylandModule.h"

#include "platform/linux/SurfacePointer.h"
#include "platform/linux/wayland/DataControlPasteboard.h"
#include "platform/linux/wayland/ForeignToplevels.h"
#include "platform/linux/wayland/LayerShellPanel.h"

#include <cstring>

#include <wayland-client.h>

namespace {

// Called for each global the compositor announces while offersLayerShell() waits in its roundtrip.
// `data` is that function's `layerShell` flag, which is set and never reset, so the order of the
// announcements does not matter.
void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        *static_cast<bool *>(data) = true;
}

// Empty but needed: libwayland aborts on an event whose listener entry is null.
void onGlobalRemove(void *, wl_registry *, uint32_t) {}

// A short-lived connection of its own: Qt's connection only exists once the platform has been
// chosen, and the answer decides which platform that is.
bool offersLayerShell()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool layerShell = false;
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &layerShell);
    // The registry's events are dispatched inside this call, so the flag is settled once it
    // returns. A negative result is a failed connection and counts as no layer shell.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && layerShell;
}

WindowSystem::PanelAndPointer createPanelAndPointer()
{
    // One object shared by both halves: the panel feeds it, the port reads it. The lambda holds
    // its own reference, so the panel can be created later.
    auto pointer = std::make_shared<SurfacePointer>();
    return {createSurfacePointerPort(pointer),
            [pointer] { return createLayerShellPanel(pointer); }};
}

} // namespace

extern "C" __attribute__((visibility("default"))) const WaylandModule::Ports *fenloWaylandPorts()
{
    // Filled by position, so the entries must follow the field order of Ports.
    static const WaylandModule::Ports ports = {
        WaylandModule::kVersion,     offersLayerShell,   createPanelAndPointer,
        createDataControlPasteboard, createQtPasteboard, createForeignToplevels,
        createForeignFullScreen,
    };
    return &ports;
}
