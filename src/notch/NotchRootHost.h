// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

class AppSettings;
class BatteryService;
class BluetoothService;
class CalendarService;
class CalendarViewModel;
class ClipboardService;
class ClipboardViewModel;
class CompactViewModel;
class HUDService;
class ReducedMotion;
class Clock;
class CountdownTimer;
class DeviceSharing;
class FileTray;
class FilesViewModel;
class Workspace;
class MusicService;
class MonitorViewModel;
class MusicViewModel;
class ExpandedViewModel;
class NotchBodyItem;
class NotchRootModel;
class NotchState;
class NotesViewModel;
class PrivacyService;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QuickNote;
class ResourceMonitor;

// The shared objects every view may read.
struct SharedObjects
{
    NotchState *state = nullptr;
    MusicService *music = nullptr;
    BatteryService *battery = nullptr;
    AppSettings *settings = nullptr;
    HUDService *hud = nullptr;
    ClipboardService *clipboard = nullptr;
    Clock *clock = nullptr;
    ReducedMotion *reducedMotion = nullptr;
    CountdownTimer *countdown = nullptr;
    QuickNote *note = nullptr;
    FileTray *tray = nullptr;
    // The file actions' ports; without them the tiles' actions do nothing.
    Workspace *workspace = nullptr;
    DeviceSharing *deviceSharing = nullptr;
    // Without it the monitor tab shows only its title.
    ResourceMonitor *monitor = nullptr;
    // Without it the calendar tab stays empty.
    CalendarService *calendar = nullptr;
    // Without it no microphone or camera shows in use.
    PrivacyService *privacy = nullptr;
    // Without it no Bluetooth device shows.
    BluetoothService *bluetooth = nullptr;
};

// Builds the root view into a window and keeps it filling the window.
class NotchRootHost
{
public:
    NotchRootHost(QQuickWindow &window, const SharedObjects &objects);
    ~NotchRootHost();

    QQuickItem *root() const { return m_root; }
    NotchBodyItem *body() const;
    NotchRootModel &model() const { return *m_model; }
    ExpandedViewModel &expandedModel() const { return *m_expandedModel; }
    MusicViewModel &musicModel() const { return *m_musicModel; }
    ClipboardViewModel &clipboardModel() const { return *m_clipboardModel; }
    // Absent without a countdown and a note.
    NotesViewModel *notesModel() const { return m_notesModel.get(); }
    FilesViewModel &filesModel() const { return *m_filesModel; }
    // Absent without a monitor.
    MonitorViewModel *monitorModel() const { return m_monitorModel.get(); }
    // Absent without a calendar.
    CalendarViewModel *calendarModel() const { return m_calendarModel.get(); }

    // Collects what the views let go of, such as a closed panel's contents.
    void collectGarbage();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<NotchRootModel> m_model;
    std::unique_ptr<ExpandedViewModel> m_expandedModel;
    std::unique_ptr<MusicViewModel> m_musicModel;
    std::unique_ptr<CompactViewModel> m_compactModel;
    std::unique_ptr<ClipboardViewModel> m_clipboardModel;
    std::unique_ptr<NotesViewModel> m_notesModel;
    std::unique_ptr<FilesViewModel> m_filesModel;
    std::unique_ptr<MonitorViewModel> m_monitorModel;
    std::unique_ptr<CalendarViewModel> m_calendarModel;
    QQuickItem *m_root = nullptr;
};
