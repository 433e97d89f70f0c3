// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

// The part of a StatusNotifierWatcher that tray items talk to, with a host registered, as a
// desktop panel runs it; on a test's own connection.
class TrayWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // Exports the watcher and takes its name on `connection`.
    bool start(QDBusConnection connection)
    {
        m_connection = connection;
        return connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                         QDBusConnection::ExportAllSlots |
                                             QDBusConnection::ExportAllProperties) &&
               connection.registerService(service);
    }

    // Gives the name up, as a panel that quits does, and forgets its items.
    void stop()
    {
        m_connection.unregisterService(service);
        m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_items.clear();
        itemService.clear();
    }

    // Clicks the item as a host that draws no menus does, at `x`, `y` on the screen.
    QDBusMessage click(const char *method, int x, int y)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            itemService, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(method));
        call << x << y;
        return m_connection.call(call, QDBus::BlockWithGui, 5000);
    }

    // The service of the last item that registered, and the bus peer that sent it.
    QString itemService;
    QString itemPeer;

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        itemPeer = message().service();
        itemService = service.startsWith('/') ? itemPeer : service;
        m_items.append(itemService);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QDBusConnection m_connection{QString()};
    QStringList m_items;
};
