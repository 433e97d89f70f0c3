#include "app/SettingsWindowController.h"

#include "app/SettingsView.h"
#include "platform/Foreground.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

SettingsWindowController::SettingsWindowController(LoginItem &loginItem) : m_loginItem(loginItem) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(AppSettings &settings)
{
    if (!m_window) {
        m_window = std::make_unique<SettingsView>(settings, m_loginItem);
        // Titled and closable; neither resizable nor minimisable.
        m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowCloseButtonHint);
        m_window->setWindowTitle(
            QCoreApplication::translate("SettingsWindowController", "Fenlo Settings"));
        m_window->setFixedSize(420, 560);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_window->move(area.center() - QPoint(210, 280));
        }
    }
    m_window->show();
    if (QWindow *handle = m_window->windowHandle())
        Foreground::bringToFront(*handle);
}
