#include "platform/linux/Mpris.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace Mpris {

namespace {

QDBusMessage callBlocking(const QDBusConnection &bus, QDBusMessage message)
{
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

std::optional<QVariantMap> getAll(const QDBusConnection &bus, const QString &busName,
                                  const QString &interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        busName, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    message << interface;
    const QDBusMessage reply = callBlocking(bus, message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return toVariantMap(reply.arguments().first());
}

QVariant unwrap(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QStringList toStringList(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    if (plain.userType() == qMetaTypeId<QDBusArgument>()) {
        QStringList list;
        plain.value<QDBusArgument>() >> list;
        return list;
    }
    if (plain.userType() == QMetaType::QStringList)
        return plain.toStringList();
    if (plain.userType() == QMetaType::QString)
        return {plain.toString()};
    return {};
}

} // namespace

QVariantMap toVariantMap(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    if (plain.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantMap map;
        const QDBusArgument argument = plain.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType)
            argument >> map;
        return map;
    }
    return plain.toMap();
}

bool isPlayerName(const QString &busName)
{
    return busName.startsWith(busPrefix) && busName.size() > busPrefix.size();
}

QStringList playerNames(const QDBusConnection &bus)
{
    QStringList players;
    if (!bus.interface())
        return players;
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return players;
    for (const QString &name : names.value()) {
        if (isPlayerName(name))
            players.append(name);
    }
    return players;
}

QString ownerOf(const QDBusConnection &bus, const QString &busName)
{
    if (!bus.interface())
        return {};
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(busName);
    return owner.isValid() ? owner.value() : QString();
}

Metadata metadataFrom(const QVariantMap &map)
{
    Metadata metadata;
    const QVariant trackId = unwrap(map.value(QStringLiteral("mpris:trackid")));
    metadata.trackId = trackId.userType() == qMetaTypeId<QDBusObjectPath>()
                           ? trackId.value<QDBusObjectPath>().path()
                           : trackId.toString();
    metadata.title = unwrap(map.value(QStringLiteral("xesam:title"))).toString();
    metadata.artists = toStringList(map.value(QStringLiteral("xesam:artist")));
    metadata.artUrl = unwrap(map.value(QStringLiteral("mpris:artUrl"))).toString();
    const QVariant length = unwrap(map.value(QStringLiteral("mpris:length")));
    bool ok = false;
    const qint64 microseconds = length.toLongLong(&ok);
    if (ok && microseconds > 0)
        metadata.lengthMicroseconds = microseconds;
    return metadata;
}

std::optional<PlayerState> readPlayer(const QDBusConnection &bus, const QString &busName)
{
    const auto properties = getAll(bus, busName, playerInterface);
    if (!properties)
        return std::nullopt;
    PlayerState state;
    state.busName = busName;
    state.playbackStatus = unwrap(properties->value(QStringLiteral("PlaybackStatus"))).toString();
    state.metadata = metadataFrom(toVariantMap(properties->value(QStringLiteral("Metadata"))));
    bool ok = false;
    const qint64 position = unwrap(properties->value(QStringLiteral("Position"))).toLongLong(&ok);
    if (ok)
        state.positionMicroseconds = position;
    return state;
}

QString desktopEntry(const QDBusConnection &bus, const QString &busName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        busName, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message << rootInterface << QStringLiteral("DesktopEntry");
    const QDBusMessage reply = callBlocking(bus, message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrap(reply.arguments().first()).toString();
}

bool callPlayer(const QDBusConnection &bus, const QString &busName, const QString &method,
                const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(busName, objectPath, playerInterface, method);
    message.setArguments(arguments);
    return callBlocking(bus, message).type() == QDBusMessage::ReplyMessage;
}

bool setPosition(const QDBusConnection &bus, const QString &busName, qint64 microseconds)
{
    const auto state = readPlayer(bus, busName);
    if (!state)
        return false;
    if (!state->metadata.trackId.isEmpty() && state->metadata.trackId.startsWith(QLatin1Char('/')))
        return callPlayer(bus, busName, QStringLiteral("SetPosition"),
                          {QVariant::fromValue(QDBusObjectPath(state->metadata.trackId)),
                           QVariant::fromValue(microseconds)});
    // Without a track id only a relative seek is possible.
    const qint64 offset = microseconds - state->positionMicroseconds.value_or(0);
    return callPlayer(bus, busName, QStringLiteral("Seek"), {QVariant::fromValue(offset)});
}

} // namespace Mpris
