// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppInstance.h"

#include <QDBusConnection>

class QDBusServiceWatcher;

// The session's Fenlo is whoever owns a well-known name on the session bus; the name's owner
// answers the requests of later starts, and gives the name up to a start that replaces it.
class SessionInstance : public AppInstance
{
    Q_OBJECT

public:
    static inline const QString kBusName = QStringLiteral("org.fenlo.Fenlo");
    static inline const QString kObjectPath = QStringLiteral("/org/fenlo/Fenlo");
    static inline const QString kInterface = QStringLiteral("org.fenlo.Fenlo");

    explicit SessionInstance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SessionInstance() override;

    bool claim(bool replace) override;
    bool tell(Request request) override;

    // How long a replacing start waits for the one it replaces to end.
    int replaceTimeoutMs = 5000;

private:
    bool listen();
    void stopListening();

    QDBusConnection m_bus;
    QObject *m_endpoint = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_owner = false;
};
