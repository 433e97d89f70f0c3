// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SessionInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// What later starts call on the session's Fenlo.
class InstanceEndpoint : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fenlo.Fenlo")

public:
    explicit InstanceEndpoint(SessionInstance *instance) : QObject(instance), m_instance(instance)
    {
    }

public slots:
    void Activate() { emit m_instance->activated(); }
    void ShowSettings() { emit m_instance->settingsRequested(); }

private:
    SessionInstance *m_instance;
};

} // namespace

SessionInstance::SessionInstance(const QDBusConnection &bus, QObject *parent)
    : AppInstance(parent), m_bus(bus)
{
}

SessionInstance::~SessionInstance()
{
    if (!m_endpoint)
        return;
    m_bus.unregisterObject(kObjectPath);
    if (m_owner && m_bus.interface())
        m_bus.interface()->unregisterService(kBusName);
}

bool SessionInstance::listen()
{
    if (m_endpoint)
        return true;
    auto *endpoint = new InstanceEndpoint(this);
    if (!m_bus.registerObject(kObjectPath, endpoint, QDBusConnection::ExportAllSlots)) {
        delete endpoint;
        return false;
    }
    m_endpoint = endpoint;
    // Watching starts before the name is asked for: a start that replaces this one a moment
    // after it got the name must not go unseen.
    if (!m_watcher) {
        m_watcher = new QDBusServiceWatcher(kBusName, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) {
                    if (!m_owner || owner == m_bus.baseService())
                        return;
                    m_owner = false;
                    emit replaced();
                });
    }
    return true;
}

void SessionInstance::stopListening()
{
    m_bus.unregisterObject(kObjectPath);
    delete m_endpoint;
    m_endpoint = nullptr;
}

bool SessionInstance::claim(bool replace)
{
    if (m_owner)
        return true;
    QDBusConnectionInterface *bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    // Without a bus nobody can reach this process, and nobody can be in its way.
    if (!bus || !listen())
        return true;

    const QString previous = replace ? bus->serviceOwner(kBusName).value() : QString();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        kBusName,
        replace ? QDBusConnectionInterface::ReplaceExistingService
                : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::AllowReplacement);
    if (!reply.isValid())
        return true;
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        stopListening();
        return false;
    }
    m_owner = true;

    // The replaced one shuts down through its own event loop; its panel is gone once its
    // connection is.
    if (!previous.isEmpty() && previous != m_bus.baseService()) {
        const QDeadlineTimer deadline(replaceTimeoutMs);
        while (m_owner && !deadline.hasExpired()) {
            const QDBusReply<bool> present = bus->isServiceRegistered(previous);
            if (!present.isValid() || !present.value())
                break;
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    // Another start may have replaced this one meanwhile, its word still on the way: the bus
    // says who owns the name now. Nobody is told of it here; the caller hands over instead.
    if (m_owner && bus->serviceOwner(kBusName).value() != m_bus.baseService())
        m_owner = false;
    if (!m_owner) {
        stopListening();
        return false;
    }
    return true;
}

bool SessionInstance::tell(Request request)
{
    if (!m_bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kBusName, kObjectPath, kInterface,
        request == Request::ShowSettings ? QStringLiteral("ShowSettings")
                                         : QStringLiteral("Activate"));
    // Waits with the event loop running, so that the answer may come from this very process.
    return m_bus.call(call, QDBus::BlockWithGui, 3000).type() == QDBusMessage::ReplyMessage;
}

std::unique_ptr<AppInstance> createSessionInstance()
{
    return std::make_unique<SessionInstance>(QDBusConnection::sessionBus());
}

#include "SessionInstance.moc"
