// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/Mpris.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Mpris {

namespace {

// Reads player state over D-Bus and sends commands to players, checking types before values are
// used. A read sends GetAll or Get, blocking or pending, and both kinds of reply suit the same
// decoders: the signature is matched, the value is unpacked, then known keys are converted or
// dropped. Signals are decoded in the same way, and a player interface's changed map can be merged
// by applyProperties into a state that playerFromReply built. No player state is kept between
// calls, so setPosition reads the player again before it chooses how to move it.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

QDBusMessage getAllMessage(const QString &busName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, propertiesInterface,
                                                          QStringLiteral("GetAll"));
    message << playerInterface;
    return message;
}

QDBusMessage desktopEntryMessage(const QString &busName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, propertiesInterface,
                                                          QStringLiteral("Get"));
    message << rootInterface << QStringLiteral("DesktopEntry");
    return message;
}

// A refused or timed-out call comes back as an error message, not a reply, so callers test the
// message type or go through isReply.
QDBusMessage callBlocking(const QDBusConnection &bus, const QDBusMessage &message)
{
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

// The signature must match exactly. The check for arguments lets callers take the first one
// without testing again.
bool isReply(const QDBusMessage &message, const char *signature)
{
    return message.type() == QDBusMessage::ReplyMessage &&
           message.signature() == QLatin1String(signature) && !message.arguments().isEmpty();
}

// An a{sv} that QtDBus left undecoded (it does so for maps, also inside variants).
std::optional<QVariantMap> variantMapFrom(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Checked before extraction, because reading the argument as a map of another type is not
    // recoverable.
    if (argument.currentSignature() != QLatin1String("a{sv}"))
        return std::nullopt;
    QVariantMap map;
    argument >> map;
    return map;
}

std::optional<QString> stringFrom(const QVariant &value)
{
    if (value.userType() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

// Any D-Bus integer, or a finite double, as an int64 (saturated).
std::optional<qint64> integerFrom(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // Capped before the cast, since a larger unsigned value would turn negative:
        // 18446744073709551615 becomes 9223372036854775807.
        return qint64(std::min<qulonglong>(value.toULongLong(), qulonglong(int64Max)));
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // Converting a double outside int64 is undefined. The limit of 9.2e18 lies a little under
        // 2^63, about 9.223e18, so whatever passes both tests fits.
        if (number >= 9.2e18)
            return int64Max;
        if (number <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    default:
        // Booleans, strings and the invalid variant of a missing key all end here as absent.
        return std::nullopt;
    }
}

std::optional<double> numberFrom(const QVariant &value)
{
    if (value.userType() == QMetaType::Double) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    // A whole number sent as an integer, such as a rate of 1, is accepted as well.
    if (const auto integer = integerFrom(value))
        return double(*integer);
    return std::nullopt;
}

// A lone string counts as a list of one, so a player that sends its artist as plain text still
// shows it; other types give an empty list.
QStringList stringsFrom(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList();
    if (value.userType() == QMetaType::QString)
        return {value.toString()};
    return {};
}

// D-Bus refuses to send a malformed object path; a player may give any text as its track id.
bool isObjectPath(const QString &path)
{
    // Accepts "/" and "/track/1", but not "/track/" or "/track-1".
    static const QRegularExpression valid(QStringLiteral("^/([A-Za-z0-9_]+(/[A-Za-z0-9_]+)*)?$"));
    return valid.match(path).hasMatch();
}

qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 result = 0;
    // Subtraction overflows upwards only when b is negative and downwards only when it is
    // positive, so the sign of b picks the limit.
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? int64Max : std::numeric_limits<qint64>::min();
    return result;
}

} // namespace

bool isPlayerName(const QString &busName)
{
    // The bare prefix is refused: "org.mpris.MediaPlayer2.vlc" passes, "org.mpris.MediaPlayer2."
    // does not.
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

std::optional<QVariantMap> propertiesFromReply(const QDBusMessage &reply)
{
    if (!isReply(reply, "a{sv}"))
        return std::nullopt;
    return variantMapFrom(reply.arguments().first());
}

std::optional<PropertiesChange> propertiesChangedFrom(const QDBusMessage &signal)
{
    if (signal.type() != QDBusMessage::SignalMessage ||
        signal.signature() != QLatin1String("sa{sv}as") || signal.arguments().size() != 3)
        return std::nullopt;
    const QVariantList arguments = signal.arguments();
    const auto changed = variantMapFrom(arguments[1]);
    if (!changed)
        return std::nullopt;
    // Invalidated properties arrive as names without values, so applying `changed` alone leaves
    // their old values in a state.
    return PropertiesChange{arguments[0].toString(), *changed, arguments[2].toStringList()};
}

std::optional<qint64> seekedFrom(const QDBusMessage &signal)
{
    if (signal.type() != QDBusMessage::SignalMessage || signal.signature() != QLatin1String("x") ||
        signal.arguments().size() != 1)
        return std::nullopt;
    // A negative position is raised to 0, which keeps the rule PlayerState states for its own
    // position.
    return std::max<qint64>(0, signal.arguments().first().toLongLong());
}

std::optional<QString> stringFromGetReply(const QDBusMessage &reply)
{
    if (!isReply(reply, "v"))
        return std::nullopt;
    // The value sits inside a D-Bus variant, which has to be unwrapped before its own type can be
    // checked.
    return stringFrom(reply.arguments().first().value<QDBusVariant>().variant());
}

Metadata metadataFrom(const QVariant &value)
{
    Metadata metadata;
    const auto map = variantMapFrom(value);
    if (!map)
        return metadata;
    // Taken either as an object path or as plain text; setPosition checks the text before using it
    // as a path.
    const QVariant trackId = map->value(QStringLiteral("mpris:trackid"));
    if (trackId.userType() == qMetaTypeId<QDBusObjectPath>())
        metadata.trackId = trackId.value<QDBusObjectPath>().path();
    else
        metadata.trackId = stringFrom(trackId).value_or(QString());
    metadata.title = stringFrom(map->value(QStringLiteral("xesam:title"))).value_or(QString());
    metadata.artists = stringsFrom(map->value(QStringLiteral("xesam:artist")));
    metadata.artUrl = stringFrom(map->value(QStringLiteral("mpris:artUrl"))).value_or(QString());
    const auto length = integerFrom(map->value(QStringLiteral("mpris:length")));
    // A length of 0 or less counts as unknown. Kept, it would pin extrapolated and requested
    // positions to the start of the track.
    if (length && *length > 0)
        metadata.lengthMicroseconds = length;
    return metadata;
}

// A key missing from `properties` leaves its field alone, so a partial change can be merged. A key
// that is present with the wrong type clears the field instead of leaving a stale value.
void applyProperties(PlayerState &state, const QVariantMap &properties)
{
    const auto has = [&](const char *key) { return properties.contains(QLatin1String(key)); };
    const auto value = [&](const char *key) { return properties.value(QLatin1String(key)); };
    if (has("PlaybackStatus"))
        state.playbackStatus = stringFrom(value("PlaybackStatus")).value_or(QString());
    // Replaced as a whole: a title that the new map lacks does not survive from the previous
    // track.
    if (has("Metadata"))
        state.metadata = metadataFrom(value("Metadata"));
    if (has("Position")) {
        const auto position = integerFrom(value("Position"));
        state.positionMicroseconds =
            position ? std::optional(std::max<qint64>(0, *position)) : std::nullopt;
    }
    if (has("Rate")) {
        const auto rate = numberFrom(value("Rate"));
        // A rate of 100 becomes 16 and -1 becomes 0, so extrapolation never runs backwards.
        state.rate = rate ? std::optional(std::clamp(*rate, 0.0, maxRate)) : std::nullopt;
    }
}

std::optional<PlayerState> playerFromReply(const QString &busName, const QDBusMessage &reply)
{
    const auto properties = propertiesFromReply(reply);
    if (!properties)
        return std::nullopt;
    PlayerState state;
    state.busName = busName;
    applyProperties(state, *properties);
    return state;
}

std::optional<PlayerState> readPlayer(const QDBusConnection &bus, const QString &busName)
{
    return playerFromReply(busName, callBlocking(bus, getAllMessage(busName)));
}

QDBusPendingCall readPlayerAsync(const QDBusConnection &bus, const QString &busName)
{
    return bus.asyncCall(getAllMessage(busName), callTimeoutMs);
}

QString desktopEntry(const QDBusConnection &bus, const QString &busName)
{
    return stringFromGetReply(callBlocking(bus, desktopEntryMessage(busName))).value_or(QString());
}

QDBusPendingCall desktopEntryAsync(const QDBusConnection &bus, const QString &busName)
{
    return bus.asyncCall(desktopEntryMessage(busName), callTimeoutMs);
}

std::optional<qint64> extrapolatedPosition(const PlayerState &state, double secondsSinceRead)
{
    if (!state.positionMicroseconds)
        return std::nullopt;
    double position = double(*state.positionMicroseconds);
    // Read at 10000000 with rate 1.5, a playing track is at 16000000 four seconds later; a length
    // of 15000000 then holds it at 15000000. Paused players, and times that are not positive,
    // leave the position as read.
    if (state.playbackStatus == QLatin1String("Playing") && secondsSinceRead > 0)
        position += secondsSinceRead * state.rate.value_or(1.0) * 1e6;
    const double end =
        state.metadata.lengthMicroseconds ? double(*state.metadata.lengthMicroseconds) : 9.2e18;
    // Compared as doubles, so the conversion below stays within int64.
    return qint64(std::clamp(position, 0.0, std::min(end, 9.2e18)));
}

bool callPlayer(const QDBusConnection &bus, const QString &busName, const QString &method,
                const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(busName, objectPath, playerInterface, method);
    message.setArguments(arguments);
    return callBlocking(bus, message).type() == QDBusMessage::ReplyMessage;
}

// Makes up to two blocking calls, one to read the player and one to move it, so it can wait for
// callTimeoutMs twice. Returns false if either fails.
bool setPosition(const QDBusConnection &bus, const QString &busName, qint64 microseconds)
{
    const auto state = readPlayer(bus, busName);
    if (!state)
        return false;
    // Limited to the track, from 0 up to its length when that is known.
    microseconds = std::max<qint64>(0, microseconds);
    if (state->metadata.lengthMicroseconds)
        microseconds = std::min(microseconds, *state->metadata.lengthMicroseconds);
    // The size test drops "/", which is a valid path but names no track.
    if (state->metadata.trackId.size() > 1 && isObjectPath(state->metadata.trackId))
        return callPlayer(bus, busName, QStringLiteral("SetPosition"),
                          {QVariant::fromValue(QDBusObjectPath(state->metadata.trackId)),
                           QVariant::fromValue(microseconds)});
    // Without a track id only a relative seek is possible.
    const qint64 offset = saturatingSubtract(microseconds, state->positionMicroseconds.value_or(0));
    // Going from 42000000 to 30000000 seeks by -12000000. An unknown position counts as 0, which
    // makes the offset the target itself.
    return callPlayer(bus, busName, QStringLiteral("Seek"), {QVariant::fromValue(offset)});
}

} // namespace Mpris
