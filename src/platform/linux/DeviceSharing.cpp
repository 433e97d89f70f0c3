// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/DeviceSharing.h"

#include "common/FileUrl.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

#include <functional>

namespace {

const QString kService = QStringLiteral("org.kde.kdeconnect");
const QString kDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kShareInterface = QStringLiteral("org.kde.kdeconnect.device.share");
const QString kGSConnect = QStringLiteral("org.gnome.Shell.Extensions.GSConnect");
const QString kGSConnectPath = QStringLiteral("/org/gnome/Shell/Extensions/GSConnect");
const QString kGSConnectDevice = QStringLiteral("org.gnome.Shell.Extensions.GSConnect.Device");
constexpr int kCallTimeoutMs = 5000;
// Ids are a UUID or a few dozen hex digits; far longer is not an id.
constexpr qsizetype kMaxDeviceIdLength = 128;

QDBusMessage methodCall(const QString &service, const QString &path, const QString &interface,
                        const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // A daemon that is not running is not started for this: it would find no device in reach
    // yet anyway.
    call.setAutoStartService(false);
    return call;
}

// The bus answers so for a name nobody owns: NameHasNoOwner when the call may not start a
// program, ServiceUnknown otherwise.
bool isNotOnTheBus(const QDBusMessage &reply)
{
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
}

bool isTrue(const QVariantMap &properties, const QString &name)
{
    const QVariant value = properties.value(name);
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

// The first device in a GetManagedObjects reply of GSConnect that is paired and connected, as
// its object path.
std::optional<QString> firstGSConnectDevice(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return std::nullopt;
    const QString prefix = kGSConnectPath + QStringLiteral("/Device/");
    std::optional<QString> found;
    // The signature is checked, so these reads meet the types they expect.
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            const QString device = path.path();
            if (!found && interface == kGSConnectDevice && device.startsWith(prefix) &&
                isDeviceId(device.mid(prefix.size())) && isTrue(properties, "Connected") &&
                isTrue(properties, "Paired"))
                found = device;
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return found;
}

// KDE Connect's daemon, or else GSConnect, which speaks the same protocol to the devices but
// offers a D-Bus interface of its own.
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
        // Only reachable, only paired.
        const QDBusMessage call = methodCall(kService, kDaemonPath, kDaemonInterface,
                                             QStringLiteral("devices"), {true, true});
        whenAnswered(call, [this, urls](const QDBusMessage &reply) {
            if (isNotOnTheBus(reply))
                sendWithGSConnect(urls);
            else if (const auto device = firstDevice(reply))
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
        const QDBusMessage all =
            methodCall(kService, path, kShareInterface, QStringLiteral("shareUrls"), {urls});
        // Daemons older than shareUrls take the files one by one; calls to one peer arrive in
        // the order they are sent.
        whenAnswered(all, [this, path, urls](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ErrorMessage ||
                reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                return;
            for (const QString &url : urls) {
                m_bus.asyncCall(
                    methodCall(kService, path, kShareInterface, QStringLiteral("shareUrl"), {url}),
                    kCallTimeoutMs);
            }
        });
    }

    void sendWithGSConnect(const QStringList &urls)
    {
        const QDBusMessage call = methodCall(kGSConnect, kGSConnectPath,
                                             QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                             QStringLiteral("GetManagedObjects"), {});
        whenAnswered(call, [this, urls](const QDBusMessage &reply) {
            const auto device = firstGSConnectDevice(reply);
            if (!device)
                return;
            // The device's share plugin is an action taking (uri, open when received).
            for (const QString &url : urls) {
                QDBusArgument parameter;
                parameter.beginStructure();
                parameter << url << false;
                parameter.endStructure();
                const QVariantList parameters{
                    QVariant::fromValue(QDBusVariant(QVariant::fromValue(parameter)))};
                m_bus.asyncCall(
                    methodCall(kGSConnect, *device, QStringLiteral("org.gtk.Actions"),
                               QStringLiteral("Activate"),
                               {QStringLiteral("shareFile"), parameters, QVariantMap()}),
                    kCallTimeoutMs);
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
