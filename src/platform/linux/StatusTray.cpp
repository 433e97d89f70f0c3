// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/StatusTray.h"

#include "platform/linux/MenuWindow.h"
#include "platform/linux/StatusNotifierItem.h"
#include "ui/MenuModel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <qpa/qplatformnativeinterface.h>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// An icon docked into an XEmbed tray. Qt's X11 integration knows a window by this name as a
// tray icon: it asks the tray to dock it, gives it the tray's visual and maps it only once
// the tray has embedded it.
class DockedIconWindow : public QRasterWindow
{
public:
    DockedIconWindow(const QIcon &icon, MenuModel &menu) : m_icon(icon), m_menu(menu)
    {
        setObjectName(QStringLiteral("QSystemTrayIconSysWindow"));
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        // Trays size what they embed by its size hints; 22 is the size most of them draw.
        const QSize size(22, 22);
        setMinimumSize(size);
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_icon.paint(&painter, QRect(QPoint(), size()));
    }

    void mousePressEvent(QMouseEvent *) override
    {
        if (!m_menuWindow)
            m_menuWindow = std::make_unique<MenuWindow>(m_menu);
        m_menuWindow->popupBeside(QRect(mapToGlobal(QPoint(0, 0)), size()));
    }

private:
    QIcon m_icon;
    MenuModel &m_menu;
    std::unique_ptr<MenuWindow> m_menuWindow;
};

// The item as a StatusNotifierItem, told to every StatusNotifierWatcher that takes the
// watcher's name, at start or later, again and again. On X11 it is docked into an XEmbed tray
// instead while no StatusNotifierItem host shows it, as Qt's own tray icon would be.
class SystemStatusTray : public StatusTray
{
    Q_OBJECT

public:
    void show(const TrayIcons &icons, const QString &toolTip, MenuModel &menu) override
    {
        if (m_menu)
            return;
        m_icons = icons;
        m_menu = &menu;
        QDBusConnection bus = QDBusConnection::sessionBus();
        auto item = std::make_unique<StatusNotifierItem>(bus, icons.item, toolTip, menu);
        if (item->publish()) {
            m_item = std::move(item);
            connect(m_item.get(), &StatusNotifierItem::menuRequested, this,
                    &StatusTray::menuRequested);
            auto *watcher = new QDBusServiceWatcher(
                kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
            connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                    [this](const QString &, const QString &, const QString &owner) {
                        if (owner.isEmpty())
                            forgetWatcher();
                        else
                            registerItem();
                    });
            for (const char *signal : {"StatusNotifierHostRegistered",
                                       "StatusNotifierHostUnregistered"})
                bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                            QString::fromLatin1(signal), this, SLOT(askForHost()));
        }
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // A tray that starts, or starts again, after this program: dock into that one.
            QObject *native = QGuiApplication::platformNativeInterface();
            if (native &&
                native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
                connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(dock()),
                        Qt::UniqueConnection);
        }
        // Without a watcher the call fails at once, and the item is docked if it can be.
        if (m_item)
            registerItem();
        else
            dock();
    }

private slots:
    void dock()
    {
        m_window.reset();
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        QScreen *screen = QGuiApplication::primaryScreen();
        if (m_hosted || !m_menu || QGuiApplication::platformName() != QLatin1String("xcb") ||
            !native || !screen ||
            !native->nativeResourceForScreen(QByteArrayLiteral("traywindow"), screen))
            return;
        m_window = std::make_unique<DockedIconWindow>(m_icons.docked, *m_menu);
        m_window->show();
    }

    // Whether a host shows the items the watcher knows: asked anew whenever one comes or goes.
    void askForHost()
    {
        if (!m_item)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        call.setAutoStartService(false);
        whenAnswered(call, [this](const QDBusMessage &reply) {
            bool hosted = false;
            if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("v")) {
                const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
                hosted = value.metaType() == QMetaType::fromType<bool>() && value.toBool();
            }
            setHosted(hosted);
        });
    }

private:
    void registerItem()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, kWatcherService,
            QStringLiteral("RegisterStatusNotifierItem"));
        call << m_item->serviceName();
        call.setAutoStartService(false);
        whenAnswered(call, [this](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage)
                askForHost();
            else
                setHosted(false);
        });
    }

    void forgetWatcher()
    {
        ++m_question;
        setHosted(false);
    }

    // Sends `call` and hands its answer to `answered`, unless a later question has been asked
    // meanwhile: only the newest answer tells how things stand.
    template <typename Handler> void whenAnswered(const QDBusMessage &call, Handler answered)
    {
        const quint64 question = ++m_question;
        auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                    this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, question, answered](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    if (question == m_question)
                        answered(finished->reply());
                });
    }

    void setHosted(bool hosted)
    {
        m_hosted = hosted;
        if (m_hosted)
            m_window.reset();
        else if (!m_window)
            dock();
    }

    TrayIcons m_icons;
    QPointer<MenuModel> m_menu;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<DockedIconWindow> m_window;
    bool m_hosted = false;
    quint64 m_question = 0;
};

} // namespace

std::unique_ptr<StatusTray> createSystemStatusTray()
{
    return std::make_unique<SystemStatusTray>();
}

#include "StatusTray.moc"
