// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchController.h"

#include "app/AppSettings.h"
#include "calendar/CalendarService.h"
#include "indicators/BatteryService.h"
#include "indicators/BluetoothService.h"
#include "indicators/HUDService.h"
#include "indicators/PrivacyService.h"
#include "media/MusicService.h"
#include "monitor/ResourceMonitor.h"
#include "notch/Cadence.h"
#include "notch/NotchBodyItem.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchRootHost.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "platform/FreeMemory.h"
#include "shelf/ClipboardService.h"
#include "shelf/CountdownTimer.h"
#include "shelf/FileTray.h"
#include "shelf/FilesViewModel.h"
#include "shelf/NotesViewModel.h"
#include "shelf/QuickNote.h"
#include "ui/MenuModel.h"

#include <QQuickWindow>

// Builds the services on the platform's ports, puts up the panel and then drives both from a
// repeating tick. Each tick reads the pointer, polls the services that are due and lets the hover
// counters decide whether to expand or collapse. When nothing needs the tick, its timer is dropped
// until the pointer arrives or a setting, service or menu calls wake(). The placed rectangles,
// m_hover and m_lastReading are shared by these paths, so a change of screen, menu or full-screen
// state updates them too. Until start() has made the panel, layout(), tick(), expand() and
// showMenu() do nothing.
NotchController::NotchController(QSettings &store, Platform platform, QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_state(std::make_unique<NotchState>()),
      m_music(std::make_unique<MusicService>(
          MusicService::Ports{*m_platform.playerScripting, *m_platform.applications,
                              *m_platform.clock, m_platform.timers.get()},
          m_platform.mediaAdapter)),
      m_tray(std::make_unique<FileTray>(store)),
      m_calendar(std::make_unique<CalendarService>(*m_platform.calendarStore, *m_platform.clock)),
      m_countdown(std::make_unique<CountdownTimer>(*m_platform.timers, *m_platform.clock,
                                                   *m_platform.sound)),
      m_battery(std::make_unique<BatteryService>(*m_platform.powerSources, *m_platform.timers)),
      m_settings(std::make_unique<AppSettings>(store)),
      m_hud(std::make_unique<HUDService>(*m_platform.audioOutput, *m_platform.brightness,
                                         *m_platform.timers)),
      m_clipboard(std::make_unique<ClipboardService>(*m_platform.pasteboard)),
      m_monitor(std::make_unique<ResourceMonitor>(ResourceMonitor::Ports{
          *m_platform.processLister, *m_platform.memoryCounters, m_platform.workspace.get()})),
      m_note(std::make_unique<QuickNote>(store, *m_platform.timers)),
      m_privacy(std::make_unique<PrivacyService>(*m_platform.audioOutput, *m_platform.cameras,
                                                 m_platform.workspace.get())),
      m_bluetooth(std::make_unique<BluetoothService>(*m_platform.bluetooth, *m_platform.audioOutput,
                                                     *m_platform.timers))
{
}

// Defined here because deleting through unique_ptr needs the complete service types, which the
// header only forward-declares. Members go in reverse order, so the services are destroyed before
// m_platform, whose ports they refer to.
NotchController::~NotchController() = default;

void NotchController::start()
{
    // A second call would replace the panel and make every connection below twice.
    if (m_panel)
        return;
    m_panel = m_platform.createPanel();
    // A panel without a Quick window gets no root host, which is why later uses of m_rootHost
    // check it for null.
    if (QQuickWindow *window = m_panel->quickWindow()) {
        m_rootHost = std::make_unique<NotchRootHost>(
            *window,
            SharedObjects{m_state.get(), m_music.get(), m_battery.get(), m_settings.get(),
                          m_hud.get(), m_clipboard.get(), m_platform.clock.get(),
                          m_platform.reducedMotion.get(), m_countdown.get(), m_note.get(),
                          m_tray.get(), m_platform.workspace.get(), m_platform.deviceSharing.get(),
                          m_monitor.get(), m_calendar.get(), m_privacy.get(), m_bluetooth.get()});
        if (NotchBodyItem *body = m_rootHost->body()) {
            connect(body, &NotchBodyItem::shapeChanged, this,
                    [this](const QPainterPath &shape) { m_panel->setBodyShape(shape); });
        }
        if (NotesViewModel *notes = m_rootHost->notesModel()) {
            // Focus is taken only while the panel is open, so a late request from a view that is
            // closing cannot pull the keyboard to the collapsed notch.
            connect(notes, &NotesViewModel::keyboardWanted, this, [this] {
                if (m_state->expanded())
                    m_panel->takeFocus();
            });
            connect(notes, &NotesViewModel::keyboardDone, this, [this] { m_panel->clearFocus(); });
        }
        FilesViewModel &files = m_rootHost->filesModel();
        connect(&files, &FilesViewModel::keyboardWanted, this, [this] {
            if (m_state->expanded())
                m_panel->takeFocus();
        });
        connect(&files, &FilesViewModel::keyboardDone, this, [this] { m_panel->clearFocus(); });
        connect(&m_rootHost->model(), &NotchRootModel::menuRequested, this,
                [this](const QPointF &at) {
                    if (m_contextMenu)
                        showMenu(*m_contextMenu, at);
                });
        // A menu inside the panel has nothing that sees a click elsewhere; the keyboard going
        // elsewhere says as much.
        connect(window, &QWindow::activeChanged, this, [this, window] {
            if (!panelMenu())
                return;
            // The window may still be inactive when the menu opens, as focus arrives later. Only a
            // loss after it was once active closes the menu; without the flag, an inactive report
            // before that would close it too early.
            if (window->isActive())
                m_menuHadKeyboard = true;
            else if (m_menuHadKeyboard)
                m_openMenu->close();
        });
    }
    // Placed before it is shown, so the panel first appears with its final frame.
    layout();
    m_panel->orderFrontRegardless();

    m_battery->start();
    m_hud->start();
    m_music->start();
    m_music->refresh();
    // The signal tells only of later changes, so the present value is applied by hand first. The
    // Bluetooth, clipboard and clock settings below follow the same pattern.
    m_privacy->setWatching(m_settings->showPrivacy());
    connect(m_settings.get(), &AppSettings::showPrivacyChanged, this,
            [this] { m_privacy->setWatching(m_settings->showPrivacy()); });
    m_bluetooth->setWatching(m_settings->showBluetooth());
    connect(m_settings.get(), &AppSettings::showBluetoothChanged, this,
            [this] { m_bluetooth->setWatching(m_settings->showBluetooth()); });

    // What the heartbeat paces may need it again.
    const auto keepClipboard = [this] {
        m_clipboard->setKept(!m_settings->isHidden(FenloTab::clipboard));
    };
    keepClipboard();
    connect(m_settings.get(), &AppSettings::hiddenTabsChanged, this, keepClipboard);
    // The HUD needs its settings only when they change, where the system tells of its levels.
    const auto pollHud = [this] {
        m_hud->poll(m_settings->showVolumeHUD(), m_settings->showBrightnessHUD());
    };
    for (const auto changed :
         {&AppSettings::showVolumeHUDChanged, &AppSettings::showBrightnessHUDChanged})
        connect(m_settings.get(), changed, this, pollHud);
    for (const auto changed :
         {&AppSettings::hiddenTabsChanged, &AppSettings::showVolumeHUDChanged,
          &AppSettings::showBrightnessHUDChanged, &AppSettings::showMediaIndicatorChanged})
        connect(m_settings.get(), changed, this, &NotchController::wake);
    connect(m_music.get(), &MusicService::usesSystemMediaChanged, this, &NotchController::wake);
    connect(m_hud.get(), &HUDService::listeningChanged, this, &NotchController::wake);

    const auto placeClock = [this] { m_platform.topBar->setClockAside(m_settings->clockAside()); };
    placeClock();
    connect(m_settings.get(), &AppSettings::clockAsideChanged, this, placeClock);

    connect(m_platform.fullScreen.get(), &FullScreenPort::changed, this,
            &NotchController::updateHidden);
    connect(m_settings.get(), &AppSettings::hideOverFullScreenChanged, this,
            &NotchController::updateHidden);
    // A panel that was open over a full-screen window hides once it has closed.
    connect(m_state.get(), &NotchState::expandedChanged, this, &NotchController::updateHidden);
    connect(m_platform.screens.get(), &ScreensPort::changed, this, &NotchController::layout);
    // stopPolling() also gives up a pending wake, so while the displays sleep neither the pointer
    // nor a changed setting restarts the heartbeat; only startPolling() does.
    connect(m_platform.displaySleep.get(), &DisplaySleepPort::screensDidSleep, this,
            &NotchController::stopPolling);
    connect(m_platform.displaySleep.get(), &DisplaySleepPort::screensDidWake, this,
            &NotchController::startPolling);
    startPolling();
}

void NotchController::layout()
{
    if (!m_panel)
        return;
    const auto placement =
        NotchGeometry::place(m_platform.screens->screens(), m_platform.screens->mainScreenIndex());
    // With no placement the earlier rectangles stay in use, and the next change of screens tries
    // again.
    if (!placement)
        return;
    m_state->setNotchSize(placement->notchSize);
    // The margins are those HoverTracker::step() tests with, so the panel and the heartbeat agree
    // on where the notch and the open panel end.
    m_panel->setPointerAreas(
        NotchGeometry::grown(placement->collapsedRect, HoverTracker::notchMargin),
        NotchGeometry::grown(placement->panelFrame, HoverTracker::panelMargin));
    m_panel->setFrame(placement->panelFrame);
    m_collapsedRect = placement->collapsedRect;
    m_panelFrame = placement->panelFrame;
    m_screenFrame = m_platform.screens->screens().value(placement->screenIndex).frame;
    // Both calls read the members set just above: watchPointer() the two rectangles,
    // updateHidden() the screen frame. Run earlier, they would work with the old screen.
    watchPointer();
    updateHidden();
}

void NotchController::watchPointer()
{
    // The area depends on the expanded state and the placed rectangles, so this has to be called
    // again after either changes. Open, it is the panel grown by 14; collapsed, the notch grown by
    // 6.
    const bool open = m_state->expanded();
    m_platform.pointer->watch(
        open ? NotchGeometry::grown(m_panelFrame, HoverTracker::panelMargin)
             : NotchGeometry::grown(m_collapsedRect, HoverTracker::notchMargin),
        open);
}

void NotchController::startPolling()
{
    // Resting and polling exclude each other: the wake request is withdrawn before a timer exists,
    // or the pointer's arrival would still be reported to a running heartbeat.
    if (m_resting) {
        m_platform.pointer->cancelWake();
        m_resting = false;
    }
    if (m_poll)
        return;
    // An empty reading equals no pointer reading, so the first tick after a start does not count
    // the pointer as still.
    m_lastReading.reset();
    // Nothing read before the heartbeat stopped counts: the port asks afresh.
    watchPointer();
    m_poll = m_platform.timers->startRepeating(tickInterval, tickTolerance, [this] { tick(); });
}

void NotchController::stopPolling()
{
    // Clearing m_resting matters as much as dropping the timer, since wake() acts only while it is
    // set.
    if (m_resting) {
        m_platform.pointer->cancelWake();
        m_resting = false;
    }
    m_poll.reset();
}

void NotchController::wake()
{
    // A running heartbeat needs no waking, and one that was stopped outright stays stopped. This
    // makes the call harmless from any signal handler.
    if (!m_resting)
        return;
    startPolling();
    // The pointer's arrival counts from now, as a heartbeat that never slept would have seen it.
    tick();
    // A port may answer the next reading with the pointer as it was at this one: only the
    // readings after it tell whether the pointer is still.
    m_lastReading.reset();
}

void NotchController::restIfIdle(bool pointerStill)
{
    const bool showsVolume = m_settings->showVolumeHUD();
    const bool showsBrightness = m_settings->showBrightnessHUD();
    // Gathers whatever would still need a tick: an open panel or menu, a rest on the notch being
    // counted, a moving pointer, and services that must be asked because the system does not
    // report their changes. A setting that is off takes its service out of the reckoning; with the
    // volume HUD off, for instance, it does not matter that volume is not being listened to.
    const RestInputs inputs{
        m_state->expanded(),
        (m_openMenu && m_openMenu->isOpen()) || m_presenting > 0,
        m_hover.hoverTicks > 0,
        pointerStill,
        !m_settings->isHidden(FenloTab::clipboard) && m_clipboard->needsPolling(),
        (showsVolume && !m_hud->isListening()) ||
            (showsBrightness && !m_hud->isWatchingBrightness()),
        m_settings->showMediaIndicator() && !m_music->usesSystemMedia(),
    };
    if (!mayRest(inputs) || !m_poll)
        return;
    // The port holds on to this callback, so it carries a guarded pointer instead of a bare one.
    QPointer<NotchController> self(this);
    // A port that cannot announce the pointer answers false, and the heartbeat then goes on. The
    // timer is dropped only after the port has agreed, as otherwise nothing would notice the
    // pointer coming back.
    if (!m_platform.pointer->wakeOnArrival([self] {
            if (self)
                self->wake();
        }))
        return;
    m_poll.reset();
    m_resting = true;
}

void NotchController::stop()
{
    stopPolling();
    // The clock sits in the desktop's own top bar, so it is moved back here and not left aside
    // after the application has gone.
    m_platform.topBar->setClockAside(false);
    m_music->stop();
    m_note->flush();
}

void NotchController::tick()
{
    if (!m_panel)
        return;
    ++m_tickCount;
    const PointerReading pointer = m_platform.pointer->read();
    // Compared before the new reading is stored. After wake() has cleared it, an unmoving pointer
    // counts as still from the second timer tick on: the first has nothing to compare with, the
    // second finds the same reading.
    const bool pointerStill = m_lastReading == pointer;
    m_lastReading = pointer;

    // Runs ahead of the early returns below, so the services keep their pace while a menu is open.
    // Those returns also skip restIfIdle(), which keeps the heartbeat going meanwhile.
    paceServices();

    // A menu is open: the pointer is over it or on its way there, wherever that is.
    if (m_openMenu && m_openMenu->isOpen()) {
        m_hover.awayTicks = 0;
        m_hover.hoverTicks = 0;
        return;
    }
    // A menu of the panel's own is open: the pointer may be over it, outside the panel.
    if (m_state->expanded() && m_state->heldOpen()) {
        m_hover.awayTicks = 0;
        return;
    }
    // Each tick spent here leaves awayTicks at 0, so once these are over a pointer elsewhere still
    // needs ticksAwayToCollapse = 4 ticks, about 0.4 s, before the panel closes.
    if (m_presenting > 0 && m_state->expanded()) {
        --m_presenting;
        m_hover.awayTicks = 0;
        return;
    }
    m_presenting = 0;
    // With an open delay of 0.25 s the third tick on the notch opens the panel: 2 ticks make 0.2
    // s, 3 make 0.3 s.
    const HoverAction action =
        m_hover.step(m_state->expanded(), pointer.position, pointer.primaryDown, m_collapsedRect,
                     m_panel->frame(), m_settings->openDelay());
    switch (action) {
    case HoverAction::none:
        break;
    case HoverAction::expandOnFiles:
        // Chosen before expanding, so the panel opens on the files tab without showing another one
        // first.
        m_state->setTab(FenloTab::files);
        expand();
        break;
    case HoverAction::expand:
        expand();
        break;
    case HoverAction::collapse:
        collapse();
        break;
    }
    // Comes last so that it sees the state the action above has left; a panel just opened counts
    // as expanded.
    restIfIdle(pointerStill);
}

void NotchController::paceServices()
{
    // pacedCalls() picks the services due at this tick count; the lines below only carry out its
    // choice.
    const PacedCalls calls = pacedCalls({
        m_tickCount,
        m_state->expanded(),
        m_settings->showMediaIndicator(),
        m_settings->isHidden(FenloTab::clipboard),
        // Only an open panel needs the shown tab; the lookup is not free.
        m_state->expanded() ? m_settings->activeTab(m_state->tab()) : m_state->tab(),
    });
    if (calls.battery)
        m_battery->refresh();
    if (calls.music)
        m_music->refresh();
    if (calls.hud)
        m_hud->poll(m_settings->showVolumeHUD(), m_settings->showBrightnessHUD());
    if (calls.clipboard)
        m_clipboard->poll();
    if (calls.monitor)
        m_monitor->refresh();
}

void NotchController::expand()
{
    if (!m_panel)
        return;
    // Both counts start afresh, so neither the rest that opened the panel nor an earlier absence
    // carries over into the next decision.
    m_hover.awayTicks = 0;
    m_hover.hoverTicks = 0;
    if (m_settings->haptics() && m_platform.haptics->available())
        m_platform.haptics->performAlignment();
    m_panel->setIgnoresMouseEvents(false);
    m_state->setExpanded(true);
    // Has to follow setExpanded(), because the watched area is chosen by the expanded state.
    watchPointer();
    // Asked for at once instead of waiting for its paced turn, so the panel does not open on old
    // data. The calendar is loaded here too, unless its tab is hidden.
    m_music->refresh();
    if (m_settings->visibleTabs().contains(FenloTab::calendar))
        m_calendar->load();
}

void NotchController::collapse()
{
    // The keyboard and the mouse are given up before the state changes, so the collapsed panel
    // does not keep input meant for the windows below it.
    m_panel->clearFocus();
    m_panel->setIgnoresMouseEvents(true);
    m_state->setExpanded(false);
    watchPointer();
    m_note->flush();
    // The open panel's views are let go once they have faded out; what they held goes back to
    // the system then, unless the panel has opened again meanwhile.
    m_platform.timers->after(freeMemoryDelay, this, [this] {
        // Checked when the delay ends, not when it is set: closed at 0 s and reopened at 1 s, the
        // panel is open at 2 s and nothing is released.
        if (m_state->expanded())
            return;
        // Collected first, so that the memory the dropped views give up is part of what
        // returnFreeMemory() can hand back.
        if (m_rootHost)
            m_rootHost->collectGarbage();
        returnFreeMemory();
    });
}

void NotchController::present()
{
    if (!m_panel)
        return;
    m_presenting = presentTicks;
    wake();
    if (!m_state->expanded())
        expand();
}

void NotchController::setContextMenu(MenuModel *menu)
{
    m_contextMenu = menu;
}

void NotchController::showMenu(MenuModel &menu, std::optional<QPointF> at)
{
    if (!m_panel)
        return;
    // The old menu's watch is still connected at this point, so closing it can run menuClosed()
    // and undo what it changed in the panel before the new menu takes its place.
    if (m_openMenu && m_openMenu != &menu)
        m_openMenu->close();
    // Showing the same menu again would otherwise leave two watches on it, and only the latest
    // could be disconnected.
    disconnect(m_openMenuWatch);
    m_openMenu = &menu;
    m_hover.hoverTicks = 0;
    m_hover.awayTicks = 0;
    wake();
    m_openMenuWatch = connect(&menu, &MenuModel::openChanged, this, [this] {
        if (m_openMenu && !m_openMenu->isOpen())
            menuClosed();
    });
    const QPointF where = at && isOnAScreen(*at) ? *at : m_platform.pointer->read().position;
    // True means the desktop floats the menu in a window of its own, and the panel's focus, mouse
    // handling and visibility stay as they are.
    if (m_panel->popupMenu(menu, where)) {
        m_menuInside = false;
        return;
    }
    // Set before updateHidden(), which counts a menu inside the panel as a reason to stay visible:
    // a notch hidden over a full-screen window comes back to show it.
    m_menuInside = true;
    updateHidden();
    m_menuHadKeyboard = false;
    if (m_rootHost)
        m_rootHost->model().setPanelMenu(&menu);
    // A collapsed panel lets clicks through, so without this the menu drawn in it could not be
    // clicked.
    m_panel->setIgnoresMouseEvents(false);
    menu.popup();
    m_panel->takeFocus();
}

void NotchController::menuClosed()
{
    disconnect(m_openMenuWatch);
    m_openMenu = nullptr;
    // Time spent in the menu counts neither towards opening nor towards closing.
    m_hover.hoverTicks = 0;
    m_hover.awayTicks = 0;
    if (!m_menuInside)
        return;
    // Cleared before updateHidden() below, so the menu no longer keeps the notch visible over a
    // full-screen window.
    m_menuInside = false;
    if (m_rootHost)
        m_rootHost->model().setPanelMenu(nullptr);
    m_panel->clearFocus();
    // Back to what the panel's state asks for: an open one goes on taking clicks, a collapsed one
    // lets them through again.
    m_panel->setIgnoresMouseEvents(!m_state->expanded());
    updateHidden();
}

bool NotchController::isOnAScreen(const QPointF &point) const
{
    // Screens of different sizes can leave gaps between them, so each frame is tested instead of
    // one rectangle around them all. With no screens the answer is false, and showMenu() falls
    // back to the pointer.
    for (const ScreenInfo &screen : m_platform.screens->screens()) {
        if (screen.frame.contains(point))
            return true;
    }
    return false;
}

void NotchController::updateHidden()
{
    if (!m_panel)
        return;
    // Until layout() has found a screen the frame is empty, and the port is not asked about it.
    const bool fullScreen =
        !m_screenFrame.isEmpty() && m_platform.fullScreen->activeWindowFullScreen(m_screenFrame);
    const bool hidden = NotchState::hides(m_settings->hideOverFullScreen(), fullScreen,
                                          m_state->expanded() || m_menuInside);
    // Copied even when nothing changed, so the tracker and the state cannot drift apart; the
    // return below only spares the panel and the listeners a repeated notice.
    m_hover.hidden = hidden;
    if (hidden == m_state->hidden())
        return;
    // A rest begun before the notch went away or came back does not count towards opening.
    m_hover.hoverTicks = 0;
    m_state->setHidden(hidden);
    m_panel->setHidden(hidden);
    // Where the pointer went while the notch was away is asked afresh.
    m_lastReading.reset();
    watchPointer();
    // A pointer already resting where the notch comes back counts from now, as it would have
    // for a heartbeat that never rested.
    if (!hidden)
        wake();
}
