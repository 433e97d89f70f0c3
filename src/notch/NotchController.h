// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/HoverTracker.h"
#include "platform/Platform.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

class AppSettings;
class BatteryService;
class BluetoothService;
class CalendarService;
class ClipboardService;
class CountdownTimer;
class FileTray;
class HUDService;
class MenuModel;
class MusicService;
class NotchRootHost;
class NotchState;
class PrivacyService;
class QSettings;
class QuickNote;
class ResourceMonitor;

// The composition root: creates the shared objects, puts the panel over the notch, keeps it
// placed, and runs the 0.1 s heartbeat that opens and closes it and paces the services.
class NotchController : public QObject
{
    Q_OBJECT

public:
    static constexpr double tickInterval = 0.1;
    static constexpr double tickTolerance = 0.02;
    // After the panel closes, once its fade is over and its views are gone.
    static constexpr double freeMemoryDelay = 2;
    // How long a second start shows the panel, in ticks, before the hover rules close it.
    static constexpr int presentTicks = 30;

    // `store` is where every persisted value goes; it outlives the controller.
    NotchController(QSettings &store, Platform platform, QObject *parent = nullptr);
    ~NotchController() override;

    NotchState &state() const { return *m_state; }
    MusicService &music() const { return *m_music; }
    FileTray &tray() const { return *m_tray; }
    CalendarService &calendar() const { return *m_calendar; }
    CountdownTimer &countdown() const { return *m_countdown; }
    BatteryService &battery() const { return *m_battery; }
    AppSettings &settings() const { return *m_settings; }
    HUDService &hud() const { return *m_hud; }
    ClipboardService &clipboard() const { return *m_clipboard; }
    ResourceMonitor &monitor() const { return *m_monitor; }
    QuickNote &note() const { return *m_note; }
    PrivacyService &privacy() const { return *m_privacy; }
    BluetoothService &bluetooth() const { return *m_bluetooth; }

    void start();
    // Measures the notch on the chosen screen and places the panel over it.
    void layout();
    void startPolling();
    void stopPolling();
    // Stops the heartbeat and the media stream and writes the note; the application is about
    // to quit.
    void stop();
    void tick();
    void expand();
    // Fenlo was started again: the panel opens, so the user sees it running, and stays open
    // for presentTicks or for as long as the pointer rests on it.
    void present();

    // The menu a right click on the collapsed notch shows; none shows without it.
    void setContextMenu(MenuModel *menu);
    // Shows `menu` at `at` (global coordinates), or at the pointer when `at` is absent or on no
    // screen: in a popup window of its own where the desktop floats one, else inside the panel,
    // hung below the notch. While it is open the heartbeat neither opens nor closes the panel.
    void showMenu(MenuModel &menu, std::optional<QPointF> at = std::nullopt);
    // The menu drawn inside the panel, while it is open there.
    MenuModel *panelMenu() const { return m_menuInside ? m_openMenu.data() : nullptr; }

    // Whether the desktop tells when the active window is full screen.
    bool canTellFullScreen() const { return m_platform.fullScreen->canTell(); }
    // Whether the desktop's top-bar clock can be moved aside from under the notch.
    bool canMoveClock() const { return m_platform.topBar->canMoveClock(); }
    bool isPolling() const { return m_poll != nullptr; }
    // The heartbeat rests until the pointer port tells of the pointer's arrival.
    bool isResting() const { return m_resting; }
    qint64 tickCount() const { return m_tickCount; }
    QRectF collapsedRect() const { return m_collapsedRect; }
    PanelWindow *panel() const { return m_panel.get(); }
    NotchRootHost *rootHost() const { return m_rootHost.get(); }

private:
    void collapse();
    // Tells the pointer port which area matters now.
    void watchPointer();
    // Lets the heartbeat rest when nothing it does can change anything until the pointer
    // comes; wake() starts it again, with a tick at once.
    void restIfIdle(bool pointerStill);
    void wake();
    void paceServices();
    void menuClosed();
    bool isOnAScreen(const QPointF &point) const;
    // Hides the notch over a full-screen window on its screen, or brings it back.
    void updateHidden();

    Platform m_platform;
    // The shared objects, in the order they are created; the services arrive between them.
    std::unique_ptr<NotchState> m_state;
    std::unique_ptr<MusicService> m_music;
    std::unique_ptr<FileTray> m_tray;
    std::unique_ptr<CalendarService> m_calendar;
    std::unique_ptr<CountdownTimer> m_countdown;
    std::unique_ptr<BatteryService> m_battery;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<HUDService> m_hud;
    std::unique_ptr<ClipboardService> m_clipboard;
    std::unique_ptr<ResourceMonitor> m_monitor;
    // The notes tab's text, kept apart from the shared objects as the tab's own state.
    std::unique_ptr<QuickNote> m_note;
    // Microphone and camera use, watched while its setting is on.
    std::unique_ptr<PrivacyService> m_privacy;
    // Bluetooth devices, watched while their setting is on.
    std::unique_ptr<BluetoothService> m_bluetooth;

    std::unique_ptr<PanelWindow> m_panel;
    std::unique_ptr<NotchRootHost> m_rootHost;
    std::unique_ptr<RepeatingTimer> m_poll;
    QRectF m_collapsedRect;
    QRectF m_panelFrame;
    // The frame of the screen the notch is on.
    QRectF m_screenFrame;
    HoverTracker m_hover;
    std::optional<PointerReading> m_lastReading;
    bool m_resting = false;
    qint64 m_tickCount = 0;
    // Ticks left of a presentation.
    int m_presenting = 0;
    QPointer<MenuModel> m_contextMenu;
    // The menu showing, while it is open, and whether it is drawn inside the panel.
    QPointer<MenuModel> m_openMenu;
    QMetaObject::Connection m_openMenuWatch;
    bool m_menuInside = false;
    // The panel has had the keyboard since its menu opened: losing it means the user went on
    // elsewhere.
    bool m_menuHadKeyboard = false;
};
