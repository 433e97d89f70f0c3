// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WindowSystem.h"

#include "common/ProgramEnvironment.h"
#include "platform/linux/LateLibrary.h"
#include "platform/linux/SurfacePointer.h"
#include "platform/linux/ToplevelApplications.h"
#include "platform/linux/Workspace.h"
#include "platform/linux/X11.h"
#include "platform/linux/X11Applications.h"
#include "platform/linux/X11FullScreen.h"
#include "platform/linux/X11Panel.h"
#include "platform/linux/gnome/ExtensionHint.h"
#include "platform/linux/gnome/ShellApplications.h"
#include "platform/linux/gnome/ShellExtension.h"
#include "platform/linux/gnome/ShellFullScreen.h"
#include "platform/linux/gnome/ShellPointer.h"
#include "platform/linux/gnome/ShellTopBar.h"
#include "platform/linux/wayland/WaylandModule.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include <X11/Xlib.h>

namespace WindowSystem {

namespace {

bool gnomeShellChosen = false;
// A Wayland session, whether Fenlo runs in it as a Wayland or as an X11 client.
bool waylandSession = false;

void say(const char *line)
{
    std::fputs(line, stderr);
}

// Opened on first need and kept; null (said once) when it is missing or from another build.
const WaylandModule::Ports *waylandPorts()
{
    static const WaylandModule::Ports *const ports = []() -> const WaylandModule::Ports * {
        // Asked before the application object exists, so the program's folder comes from the
        // kernel rather than from Qt.
        const QDir programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        void *module = nullptr;
        for (const char *path : WaylandModule::kPaths) {
            const QFileInfo file(programDir.filePath(QString::fromLatin1(path)));
            if (!module && file.isFile())
                module = LateLibrary::open(QFile::encodeName(file.canonicalFilePath()));
        }
        const WaylandModule::Ports *(*entry)() = nullptr;
        const WaylandModule::Ports *found = nullptr;
        if (module && LateLibrary::bind(module, entry, WaylandModule::kEntryPoint))
            found = entry();
        if (!found || found->version != WaylandModule::kVersion) {
            say("fenlo: the Wayland module is missing or from another build; the panel runs "
                "through XWayland.\n");
            return nullptr;
        }
        return found;
    }();
    return ports;
}

} // namespace

Choice decide(const Session &session)
{
    const bool gnome = session.gnome && session.waylandDisplay;
    if (!session.requestedPlatform.isEmpty())
        return {{}, false, gnome && session.requestedPlatform == "xcb"};
    if (!session.waylandDisplay)
        return {"xcb", false, false};
    if (session.layerShell)
        return {"wayland", false, false};
    // GNOME's own case is handled through its extension, and told of where the user sees it.
    return {"xcb", !gnome, gnome};
}

bool namesGnome(const QByteArray &currentDesktop)
{
    for (const QByteArray &name : currentDesktop.split(':')) {
        if (name.trimmed().compare("GNOME", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void choose()
{
    Session session;
    session.requestedPlatform = qgetenv("QT_QPA_PLATFORM");
    session.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    session.gnome = namesGnome(qgetenv("XDG_CURRENT_DESKTOP"));
    if (session.requestedPlatform.isEmpty() && session.waylandDisplay) {
        const WaylandModule::Ports *ports = waylandPorts();
        session.layerShell = ports && ports->offersLayerShell();
    }
    const Choice choice = decide(session);
    gnomeShellChosen = choice.gnomeShell;
    waylandSession = session.waylandDisplay;
    if (!choice.platform.isEmpty())
        ProgramEnvironment::setForThisProgram("QT_QPA_PLATFORM", choice.platform);
    if (choice.withoutLayerShell && waylandPorts())
        std::fputs("fenlo: this Wayland compositor offers no layer-shell; the panel runs through "
                   "XWayland, where it sees the pointer only over X11 windows and takes no drags "
                   "from Wayland windows.\n",
                   stderr);
    // The panel's surface is made without a shell role; its layer role is given by Fenlo.
    ProgramEnvironment::setForThisProgram("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
    // Qt asks its GPU buffer integration whether it may draw window frames, and asking loads
    // EGL with the driver (some 50 MB resident, LLVM with it) in a program that draws in
    // software into shared memory. The compositors that offer layer-shell frame the settings
    // window themselves.
    ProgramEnvironment::setForThisProgram("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {

// The Wayland ports when Fenlo runs as a Wayland client and has them.
const WaylandModule::Ports *waylandPortsInUse()
{
    return isWayland() ? waylandPorts() : nullptr;
}

} // namespace

namespace {

// One client of the extension for all the ports that ask it, made when the first needs it and
// gone with the last.
std::shared_ptr<ShellExtension> gnomeShell()
{
    static std::weak_ptr<ShellExtension> shared;
    std::shared_ptr<ShellExtension> extension = shared.lock();
    if (!extension) {
        extension = std::make_shared<ShellExtension>(QDBusConnection::sessionBus());
        shared = extension;
    }
    return extension;
}

PanelAndPointer createGnomePanelAndPointer()
{
    auto window = std::make_shared<SurfacePointer>();
    auto pointer = std::make_unique<ShellPointer>(
        gnomeShell(), window, createSystemClock(), createSystemTimers(),
        [] { ExtensionHint::notify(QDBusConnection::sessionBus()); });
    return {std::move(pointer), [window] { return createX11PanelWindow(window); }};
}

} // namespace

PanelAndPointer createPanelAndPointer()
{
    if (gnomeShellChosen)
        return createGnomePanelAndPointer();
    if (const WaylandModule::Ports *wayland = waylandPortsInUse())
        return wayland->createPanelAndPointer();
    auto panel = std::make_shared<SurfacePointer>();
    return {createX11Pointer(panel), [panel] { return createX11PanelWindow(panel); }};
}

std::unique_ptr<Pasteboard> createPasteboard()
{
    const WaylandModule::Ports *wayland = waylandPortsInUse();
    if (!wayland)
        return createSystemPasteboard();
    if (auto pasteboard = wayland->createDataControlPasteboard())
        return pasteboard;
    return wayland->createQtPasteboard();
}

std::unique_ptr<Workspace> createWorkspace()
{
    if (gnomeShellChosen) {
        std::unique_ptr<ApplicationWindows> x11;
        if (Display *display = X11::display())
            x11 = std::make_unique<X11Applications>(DisplayString(display),
                                                    ApplicationIndex::forSystem());
        return createSystemWorkspace(std::make_unique<ShellApplications>(
            gnomeShell(), ApplicationIndex::forSystem(), std::move(x11)));
    }
    const WaylandModule::Ports *wayland = waylandPortsInUse();
    if (!wayland)
        return createSystemWorkspace();
    std::unique_ptr<ApplicationWindows> applications;
    if (auto toplevels = wayland->createForeignToplevels())
        applications = std::make_unique<ToplevelApplications>(
            std::move(toplevels), ApplicationIndex::forSystem(),
            &ToplevelApplications::systemProcesses);
    return createSystemWorkspace(std::move(applications));
}

std::unique_ptr<TopBar> createTopBar()
{
    if (gnomeShellChosen)
        return std::make_unique<ShellTopBar>(gnomeShell());
    return std::make_unique<TopBar>();
}

namespace {

// The Wayland module's window states, told on as the core's port.
class ToplevelFullScreen : public FullScreenPort
{
public:
    explicit ToplevelFullScreen(std::unique_ptr<ToplevelStatesPort> states)
        : m_states(std::move(states))
    {
        m_states->changed = [this] {
            // Every title change of every window is told; only a change of the answer counts.
            const QList<bool> fullScreen = answers();
            if (fullScreen == m_fullScreen)
                return;
            m_fullScreen = fullScreen;
            emit changed();
        };
    }
    bool canTell() const override { return true; }
    bool activeWindowFullScreen(const QRectF &screen) const override
    {
        return m_states->activeWindowFullScreen(screen);
    }

private:
    // The answer for each screen.
    QList<bool> answers() const
    {
        QList<bool> list;
        for (const QScreen *screen : QGuiApplication::screens())
            list.append(m_states->activeWindowFullScreen(QRectF(screen->geometry())));
        return list;
    }

    std::unique_ptr<ToplevelStatesPort> m_states;
    QList<bool> m_fullScreen;
};

} // namespace

std::unique_ptr<FullScreenPort> createFullScreen()
{
    if (gnomeShellChosen)
        return std::make_unique<ShellFullScreen>(gnomeShell());
    if (const WaylandModule::Ports *wayland = waylandPortsInUse()) {
        if (auto states = wayland->createForeignFullScreen())
            return std::make_unique<ToplevelFullScreen>(std::move(states));
        return std::make_unique<FullScreenPort>();
    }
    // Through XWayland the window manager's hints tell of X11 windows only: a Wayland window
    // in full screen would go unseen, so the session cannot tell.
    if (waylandSession)
        return std::make_unique<FullScreenPort>();
    if (Display *display = X11::display())
        return std::make_unique<X11FullScreen>(DisplayString(display));
    return std::make_unique<FullScreenPort>();
}

} // namespace WindowSystem
