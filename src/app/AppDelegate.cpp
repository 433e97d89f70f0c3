// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppDelegate.h"

#include "app/StatusItem.h"
#include "media/MusicService.h"
#include "notch/NotchController.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"

#include <QCoreApplication>

// Builds the notch controller and the tray item once the application has launched, and ties them
// together: the tray item's signals open the settings window, quit, or have the controller show
// the tray's menu. Until that launch step has run there is no controller, so opening settings,
// presenting the panel and terminating do nothing. The settings window is built on a reference to
// the login item, which therefore has to stay declared before it in the class.
AppDelegate::AppDelegate(QSettings &store, std::unique_ptr<LoginItem> loginItem, QObject *parent)
    : QObject(parent), m_store(store),
      m_loginItem(loginItem ? std::move(loginItem) : createSystemLoginItem()),
      m_settingsWindow(*m_loginItem)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // A second call ends here, so the running controller is not replaced and no signal is
    // connected twice.
    if (m_controller)
        return;
    Platform platform = Platform::system();
    platform.mediaAdapter = MusicService::locateAdapter();
    m_controller = std::make_unique<NotchController>(m_store, std::move(platform));
    m_controller->start();

    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::settingsRequested, this, &AppDelegate::openSettings);
    // Queued, so the quit runs from the event loop after the tray item's signal has returned.
    connect(m_statusItem.get(), &StatusItem::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    // Fenlo draws the menu itself for a tray that cannot, and for a right click on the notch.
    m_controller->setContextMenu(m_statusItem->menu());
    connect(m_statusItem.get(), &StatusItem::menuRequested, this, [this](std::optional<QPoint> at) {
        m_controller->showMenu(*m_statusItem->menu(),
                               at ? std::optional<QPointF>(*at) : std::nullopt);
    });
}

void AppDelegate::presentPanel()
{
    if (m_controller)
        m_controller->present();
}

void AppDelegate::openSettings()
{
    if (m_controller)
        m_settingsWindow.show(m_controller->settings(), m_controller->canMoveClock(),
                              m_controller->canTellFullScreen());
}

void AppDelegate::applicationWillTerminate()
{
    if (m_controller)
        m_controller->stop();
}
