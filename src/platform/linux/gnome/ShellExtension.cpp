// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/gnome/ShellExtension.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

// A shell that takes longer is busy; the next question is asked anew.
constexpr int callTimeoutMs = 1000;
constexpr int retryMs = 5000;
constexpr int retryWatchMs = 1000;

QString bounded(const QString &text)
{
    return text.left(ShellExtension::maxTextLength);
}

} // namespace

ShellExtension::ShellExtension(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    auto *watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(m_bus);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher->addWatchedService(QString::fromLatin1(service));
    watcher->addWatchedService(QString::fromLatin1(shellService));
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &ShellExtension::checkOwners);
    checkOwners();
}

ShellExtension::~ShellExtension() = default;

void ShellExtension::watchArea(const QRect &area)
{
    if (area == m_area)
        return;
    m_area = area;
    if (m_available)
        sendWatch();
}

void ShellExtension::askPointer()
{
    if (!m_available || m_asking)
        return;
    m_asking = true;
    send(call(QStringLiteral("Pointer")), [this](const QDBusMessage &reply) {
        m_asking = false;
        if (reply.signature() != QLatin1String("iib"))
            return;
        const QVariantList values = reply.arguments();
        emit pointerAnswered({QPoint(values[0].toInt(), values[1].toInt()), values[2].toBool()});
    });
}

void ShellExtension::closeWindows(qint32 pid)
{
    if (!m_available || pid <= 0)
        return;
    QDBusMessage message = call(QStringLiteral("CloseWindows"));
    message << quint32(pid);
    send(message, [](const QDBusMessage &) {});
}

void ShellExtension::setClockAside(bool aside)
{
    if (m_clockSet && aside == m_clockAside)
        return;
    m_clockAside = aside;
    m_clockSet = true;
    if (m_available)
        sendClock();
}

QDBusMessage ShellExtension::call(const QString &method) const
{
    return QDBusMessage::createMethodCall(m_owner, QString::fromLatin1(path),
                                          QString::fromLatin1(interface), method);
}

void ShellExtension::send(const QDBusMessage &message,
                          std::function<void(const QDBusMessage &)> answered)
{
    const QString owner = m_owner;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, owner, answered = std::move(answered)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (owner != m_owner)
                    return;
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ErrorMessage &&
                    reply.errorName() == QLatin1String("org.fenlo.Shell.Error.AccessDenied")) {
                    setAvailable(false);
                    return;
                }
                answered(reply);
            });
}

void ShellExtension::checkOwners()
{
    if (m_checking) {
        m_checkAgain = true;
        return;
    }
    m_checking = true;
    m_checkAgain = false;
    const auto ask = [this](const char *name) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        message << QString::fromLatin1(name);
        return m_bus.asyncCall(message, callTimeoutMs);
    };
    struct Answers
    {
        int pending = 2;
        QString extension;
        QString shell;
    };
    auto answers = std::make_shared<Answers>();
    const auto collect = [this, answers](QString Answers::*field) {
        return [this, answers, field](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() == QDBusMessage::ReplyMessage &&
                reply.signature() == QLatin1String("s"))
                (*answers).*field = reply.arguments().constFirst().toString();
            if (--answers->pending > 0)
                return;
            m_checking = false;
            ownersAnswered(answers->extension, answers->shell);
            if (m_checkAgain)
                checkOwners();
        };
    };
    connect(new QDBusPendingCallWatcher(ask(service), this), &QDBusPendingCallWatcher::finished,
            this, collect(&Answers::extension));
    connect(new QDBusPendingCallWatcher(ask(shellService), this),
            &QDBusPendingCallWatcher::finished, this, collect(&Answers::shell));
}

void ShellExtension::ownersAnswered(const QString &extensionOwner, const QString &shellOwner)
{
    // Only the shell itself can see every window; anybody else holding the name is not it.
    const QString owner =
        !extensionOwner.isEmpty() && extensionOwner == shellOwner ? extensionOwner : QString();
    if (owner == m_owner)
        return;
    const auto listen = [this](bool on) {
        const QString pathName = QString::fromLatin1(path);
        const QString interfaceName = QString::fromLatin1(interface);
        for (const auto &[name, slot] :
             {std::pair{"AreaCrossed", SLOT(onAreaCrossed(QDBusMessage))},
              std::pair{"WindowsChanged", SLOT(onWindowsChanged(QDBusMessage))}}) {
            if (on)
                m_bus.connect(m_owner, pathName, interfaceName, QString::fromLatin1(name), this,
                              slot);
            else
                m_bus.disconnect(m_owner, pathName, interfaceName, QString::fromLatin1(name), this,
                                 slot);
        }
    };
    if (!m_owner.isEmpty())
        listen(false);
    setAvailable(false);
    m_owner = owner;
    if (m_owner.isEmpty())
        return;
    listen(true);
    // The window list doubles as the question whether Fenlo is let in.
    m_askingWindows = false;
    m_retried = false;
    askWindows();
}

void ShellExtension::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    m_asking = false;
    if (!available && !m_windows.isEmpty()) {
        m_windows.clear();
        emit windowsChanged();
    }
    if (available) {
        if (!m_area.isEmpty())
            sendWatch();
        if (m_clockSet)
            sendClock();
    }
    emit availableChanged(available);
}

void ShellExtension::sendWatch()
{
    QDBusMessage message = call(QStringLiteral("WatchArea"));
    message << qint32(m_area.x()) << qint32(m_area.y()) << qint32(m_area.width())
            << qint32(m_area.height());
    const QRect area = m_area;
    send(message, [this, area](const QDBusMessage &reply) {
        if (reply.signature() != QLatin1String("biib")) {
            // A busy shell that did not take the area is asked once more, or the pointer
            // already inside it would never be told of.
            if (!m_watchRetried) {
                m_watchRetried = true;
                QTimer::singleShot(retryWatchMs, this, [this, area] {
                    if (m_available && m_area == area)
                        sendWatch();
                });
            }
            return;
        }
        m_watchRetried = false;
        const QVariantList values = reply.arguments();
        emit areaCrossed(values[0].toBool(),
                         {QPoint(values[1].toInt(), values[2].toInt()), values[3].toBool()});
    });
}

void ShellExtension::sendClock()
{
    QDBusMessage message = call(QStringLiteral("SetClockAside"));
    message << m_clockAside;
    send(message, [](const QDBusMessage &) {});
}

void ShellExtension::askWindows()
{
    if (m_owner.isEmpty())
        return;
    if (m_askingWindows) {
        m_windowsStale = true;
        return;
    }
    m_askingWindows = true;
    m_windowsStale = false;
    send(call(QStringLiteral("Windows")), [this](const QDBusMessage &reply) {
        m_askingWindows = false;
        if (reply.type() != QDBusMessage::ReplyMessage ||
            reply.signature() != QLatin1String("a(tssubb)")) {
            // A change told of meanwhile is asked about once more.
            if (m_available && m_windowsStale) {
                askWindows();
                return;
            }
            if (!m_available && !m_retried) {
                m_retried = true;
                QTimer::singleShot(retryMs, this, [this] {
                    if (!m_available)
                        askWindows();
                });
            }
            return;
        }
        QList<ShellWindow> windows;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd() && windows.size() < maxWindows) {
            ShellWindow window;
            quint32 pid = 0;
            list.beginStructure();
            list >> window.id >> window.appId >> window.title >> pid >> window.fullscreen >>
                window.focused;
            list.endStructure();
            window.appId = bounded(window.appId);
            window.title = bounded(window.title);
            window.pid = pid <= quint32(INT_MAX) ? qint32(pid) : 0;
            windows.append(window);
        }
        setAvailable(true);
        if (windows != m_windows) {
            m_windows = windows;
            emit windowsChanged();
        }
        if (m_windowsStale)
            askWindows();
    });
}

void ShellExtension::onAreaCrossed(const QDBusMessage &message)
{
    if (!m_available || message.signature() != QLatin1String("biib"))
        return;
    const QVariantList values = message.arguments();
    emit areaCrossed(values[0].toBool(),
                     {QPoint(values[1].toInt(), values[2].toInt()), values[3].toBool()});
}

void ShellExtension::onWindowsChanged(const QDBusMessage &message)
{
    if (message.signature().isEmpty())
        askWindows();
}
