#include "platform/linux/DeviceSharing.h"

#include "common/FileUrl.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>

#include <functional>

namespace {

const QString kService = QStringLiteral("org.kde.kdeconnect");
const QString kDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kShareInterface = QStringLiteral("org.kde.kdeconnect.device.share");
constexpr int kCallTimeoutMs = 5000;
// Ids are a UUID or a few dozen hex digits; far longer is not an id.
constexpr qsizetype kMaxDeviceIdLength = 128;

class KdeConnectSharing : public DeviceSharing
{
public:
    explicit KdeConnectSharing(const QDBusConnection &bus) : m_bus(bus) {}

    void send(const QList<QUrl> &files) override
    {
        QStringList urls;
        for (const QUrl &file : files) {
            if (isLocalFileUrl(file))
                urls.append(QString::fromLatin1(file.toEncoded()));
        }
        if (urls.isEmpty())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kDaemonPath, kDaemonInterface,
                                                           QStringLiteral("devices"));
        call << true << true; // only reachable, only paired
        // A daemon that is not running is not started for this: it would find no device in
        // reach yet anyway.
        call.setAutoStartService(false);
        whenAnswered(call, [this, urls](const QDBusMessage &reply) {
            if (const auto device = firstDevice(reply))
                share(*device, urls);
        });
    }

private:
    static std::optional<QString> firstDevice(const QDBusMessage &reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("as"))
            return std::nullopt;
        const QStringList ids = reply.arguments().constFirst().toStringList();
        for (const QString &id : ids) {
            if (isDeviceId(id))
                return id;
        }
        return std::nullopt;
    }

    void share(const QString &device, const QStringList &urls)
    {
        const QString path =
            kDaemonPath + QStringLiteral("/devices/") + device + QStringLiteral("/share");
        QDBusMessage all = QDBusMessage::createMethodCall(kService, path, kShareInterface,
                                                          QStringLiteral("shareUrls"));
        all << urls;
        all.setAutoStartService(false);
        // Daemons older than shareUrls take the files one by one; calls to one peer arrive in
        // the order they are sent.
        whenAnswered(all, [this, path, urls](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ErrorMessage ||
                reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                return;
            for (const QString &url : urls) {
                QDBusMessage one = QDBusMessage::createMethodCall(kService, path, kShareInterface,
                                                                  QStringLiteral("shareUrl"));
                one << url;
                one.setAutoStartService(false);
                m_bus.asyncCall(one, kCallTimeoutMs);
            }
        });
    }

    void whenAnswered(const QDBusMessage &call, std::function<void(const QDBusMessage &)> then)
    {
        auto *watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), &m_calls);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls,
                         [watcher, then = std::move(then)] {
                             watcher->deleteLater();
                             then(watcher->reply());
                         });
    }

    QDBusConnection m_bus;
    // Parent of the calls in flight; declared last so that they go before what they use.
    QObject m_calls;
};

} // namespace

bool isDeviceId(const QString &id)
{
    if (id.isEmpty() || id.size() > kMaxDeviceIdLength)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!allowed)
            return false;
    }
    return true;
}

std::unique_ptr<DeviceSharing> createKdeConnectSharing(const QDBusConnection &bus)
{
    return std::make_unique<KdeConnectSharing>(bus);
}

std::unique_ptr<DeviceSharing> createSystemDeviceSharing()
{
    return createKdeConnectSharing(QDBusConnection::sessionBus());
}
