// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/SettingsWindowController.h"

#include <QObject>

#include <memory>

class LoginItem;
class NotchController;
class QSettings;
class StatusItem;

// Owns the controller, the tray item and the settings window for the life of the process.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // `loginItem` is where "open at login" is registered; null for the system's own.
    explicit AppDelegate(QSettings &store, std::unique_ptr<LoginItem> loginItem = nullptr,
                         QObject *parent = nullptr);
    ~AppDelegate() override;

    NotchController *controller() const { return m_controller.get(); }
    SettingsWindowController &settingsWindow() { return m_settingsWindow; }

    // Creates and starts the controller, then the tray item, in that order.
    void applicationDidFinishLaunching();
    void openSettings();
    // A later start asked for Fenlo: the panel shows for a moment.
    void presentPanel();
    // Stops the heartbeat and the media stream; every persisted value is already written.
    void applicationWillTerminate();

private:
    QSettings &m_store;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<NotchController> m_controller;
    std::unique_ptr<StatusItem> m_statusItem;
    SettingsWindowController m_settingsWindow;
};
