#include "platform/WindowSystem.h"

#include "platform/linux/wayland/DataControlPasteboard.h"
#include "platform/linux/wayland/LayerShellPanel.h"
#include "platform/linux/wayland/SurfacePointer.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include <wayland-client.h>

namespace WindowSystem {

namespace {

struct Globals
{
    bool layerShell = false;
};

void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        static_cast<Globals *>(data)->layerShell = true;
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

// A short-lived connection of its own: Qt's connection only exists once the platform has been
// chosen, and the answer decides which platform that is.
bool compositorOffersLayerShell()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    Globals globals;
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && globals.layerShell;
}

} // namespace

Choice decide(const Session &session)
{
    if (!session.requestedPlatform.isEmpty())
        return {};
    if (!session.waylandDisplay)
        return {"xcb", false};
    if (session.layerShell)
        return {"wayland", false};
    return {"xcb", true};
}

void choose()
{
    Session session;
    session.requestedPlatform = qgetenv("QT_QPA_PLATFORM");
    session.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (session.requestedPlatform.isEmpty() && session.waylandDisplay)
        session.layerShell = compositorOffersLayerShell();
    const Choice choice = decide(session);
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (choice.withoutLayerShell)
        std::fputs("fenlo: this Wayland compositor offers no layer-shell; the panel runs through "
                   "XWayland, where it sees the pointer only over X11 windows and takes no drags "
                   "from Wayland windows.\n",
                   stderr);
    // The panel's surface is made without a shell role; its layer role is given by Fenlo.
    qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
}

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

PanelAndPointer createPanelAndPointer()
{
    if (!isWayland())
        return {createSystemPointer(), [] { return createSystemPanelWindow(); }};
    auto pointer = std::make_shared<SurfacePointer>();
    return {createSurfacePointerPort(pointer),
            [pointer] { return createLayerShellPanel(pointer); }};
}

std::unique_ptr<Pasteboard> createPasteboard()
{
    if (!isWayland())
        return createSystemPasteboard();
    if (auto pasteboard = createDataControlPasteboard())
        return pasteboard;
    return createQtPasteboard();
}

} // namespace WindowSystem
