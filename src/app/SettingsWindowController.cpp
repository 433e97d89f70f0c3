// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SettingsWindowController.h"

#include "app/SettingsViewModel.h"
#include "platform/Foreground.h"
#include "platform/Haptics.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int windowWidth = 420;
// Until the form has been laid out.
constexpr int defaultHeight = 560;
// Never less than this, however low the screen claims to be.
constexpr int leastHeight = 120;
// Qt's largest window size.
constexpr int unbounded = (1 << 24) - 1;

} // namespace

int SettingsWindowController::heightFor(qreal formHeight, int availableHeight)
{
    const int wanted = std::isfinite(formHeight) && formHeight > 0
                           ? int(std::ceil(std::min(formHeight, qreal(unbounded))))
                           : defaultHeight;
    if (availableHeight <= 0)
        return wanted;
    return std::max(std::min(wanted, availableHeight), leastHeight);
}

void SettingsWindowController::fitToForm()
{
    const QScreen *screen = m_window->screen();
    const QMargins frame = m_window->frameMargins();
    const int available =
        screen ? screen->availableGeometry().height() - frame.top() - frame.bottom() : 0;
    const QSize size(windowWidth, heightFor(m_window->property("formHeight").toReal(), available));
    if (size == m_window->size() && size == m_window->minimumSize() &&
        size == m_window->maximumSize() && frame == m_fittedFrame)
        return;
    m_fittedFrame = frame;
    // Neither resizable by the user nor wider or narrower than the form.
    m_window->setMinimumSize(QSize(windowWidth, 0));
    m_window->setMaximumSize(QSize(windowWidth, unbounded));
    m_window->resize(size);
    m_window->setMinimumSize(size);
    m_window->setMaximumSize(size);
    // A window that grew, or whose frame has come to be known, stays on the screen's free
    // area with its title bar.
    if (screen && m_window->isVisible()) {
        const QRect area = screen->availableGeometry();
        QRect outer = QRect(m_window->position(), size).marginsAdded(frame);
        if (outer.bottom() > area.bottom())
            outer.moveBottom(area.bottom());
        if (outer.top() < area.top())
            outer.moveTop(area.top());
        if (outer.topLeft() != m_window->framePosition())
            m_window->setFramePosition(outer.topLeft());
    }
}

SettingsWindowController::SettingsWindowController(LoginItem &loginItem) : m_loginItem(loginItem) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(AppSettings &settings, bool clockMovable, bool fullScreenKnown)
{
    if (!m_window) {
        if (!m_engine) {
            m_model = std::make_unique<SettingsViewModel>(
                settings, m_loginItem,
                SettingsOffers{createSystemHaptics()->available(), clockMovable, fullScreenKnown});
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
        // The form's height follows the desktop's font; the window follows the form, and the
        // screen it is on, as either changes.
        auto fit = [this] { fitToForm(); };
        if (auto *form = m_window->findChild<QQuickItem *>(QStringLiteral("form")))
            QObject::connect(form, &QQuickItem::implicitHeightChanged, m_window.get(), fit,
                             Qt::QueuedConnection);
        QObject::connect(m_window.get(), &QWindow::screenChanged, m_window.get(), fit,
                         Qt::QueuedConnection);
        // The window manager's frame is known once it has taken the window.
        QObject::connect(m_window.get(), &QWindow::activeChanged, m_window.get(), fit,
                         Qt::QueuedConnection);
        fitToForm();
        if (const QScreen *screen = m_window->screen()) {
            const QRect area = screen->availableGeometry();
            m_window->setPosition(area.center() -
                                  QPoint(m_window->width() / 2, m_window->height() / 2));
        }
    }
    m_window->show();
    Foreground::bringToFront(*m_window);
}
