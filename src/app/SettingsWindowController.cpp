#include "app/SettingsWindowController.h"

#include "app/SettingsViewModel.h"
#include "platform/Foreground.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {

constexpr QSize windowSize(420, 560);

} // namespace

SettingsWindowController::SettingsWindowController(LoginItem &loginItem) : m_loginItem(loginItem) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(AppSettings &settings)
{
    if (!m_window) {
        if (!m_engine) {
            m_model = std::make_unique<SettingsViewModel>(settings, m_loginItem);
            m_engine = std::make_unique<QQmlEngine>();
            m_engine->addImportPath(QStringLiteral("qrc:/"));
        }
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/Fenlo/app/SettingsWindow.qml")));
        QObject *object = component.isReady()
                              ? component.createWithInitialProperties(
                                    {{QStringLiteral("model"), QVariant::fromValue(m_model.get())}})
                              : nullptr;
        m_window.reset(qobject_cast<QQuickWindow *>(object));
        if (!m_window) {
            qWarning("The settings window could not be built: %s",
                     qPrintable(component.errorString()));
            delete object;
            return;
        }
        QQmlEngine::setObjectOwnership(m_window.get(), QQmlEngine::CppOwnership);
        // Titled and closable; neither resizable nor minimisable.
        m_window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
        m_window->setMinimumSize(windowSize);
        m_window->setMaximumSize(windowSize);
        m_window->resize(windowSize);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_window->setPosition(area.center() -
                                  QPoint(windowSize.width() / 2, windowSize.height() / 2));
        }
    }
    m_window->show();
    Foreground::bringToFront(*m_window);
}
