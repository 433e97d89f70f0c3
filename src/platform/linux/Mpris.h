// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Reading and driving media players over MPRIS, the session-bus interface every Linux player
// publishes. Calls wait at most a couple of seconds for a player that does not answer.
//
// Players are other people's programs: every reply and signal body is checked against the type
// MPRIS gives it before it is read, and a value of any other type counts as absent. Reading a
// wrongly typed body with a fixed type would crash inside libdbus.
namespace Mpris {

inline const QString busPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 2000;
// Playback rates beyond this are taken as this; no player plays faster in earnest.
constexpr double maxRate = 16;

struct Metadata
{
    QString trackId;
    QString title;
    QStringList artists;
    QString artUrl;
    // Greater than 0 when present.
    std::optional<qint64> lengthMicroseconds;

    bool operator==(const Metadata &) const = default;
};

struct PlayerState
{
    QString busName;
    // "Playing", "Paused" or "Stopped".
    QString playbackStatus;
    Metadata metadata;
    // Never negative when present.
    std::optional<qint64> positionMicroseconds;
    // Finite, within 0…maxRate when present; absent means 1.
    std::optional<double> rate;

    bool operator==(const PlayerState &) const = default;
};

// One PropertiesChanged signal.
struct PropertiesChange
{
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
};

// Whether a bus name is one an MPRIS player may own.
bool isPlayerName(const QString &busName);

// The players on the bus now, in the bus's order.
QStringList playerNames(const QDBusConnection &bus);

// The unique connection name that owns `busName`, or an empty text.
QString ownerOf(const QDBusConnection &bus, const QString &busName);

// The properties of a GetAll reply; absent unless the reply is an a{sv}.
std::optional<QVariantMap> propertiesFromReply(const QDBusMessage &reply);
// The body of a PropertiesChanged signal; absent unless it is (s, a{sv}, as).
std::optional<PropertiesChange> propertiesChangedFrom(const QDBusMessage &signal);
// The position a Seeked signal carries; absent unless its body is one int64.
std::optional<qint64> seekedFrom(const QDBusMessage &signal);
// The text of a Properties.Get reply; absent unless it is a variant holding a string.
std::optional<QString> stringFromGetReply(const QDBusMessage &reply);

// A Metadata value as a property holds it; empty unless it is an a{sv}.
Metadata metadataFrom(const QVariant &value);
// Takes the player properties it knows from `properties` into `state`, each checked.
void applyProperties(PlayerState &state, const QVariantMap &properties);
// The player's state from a GetAll reply of its player interface.
std::optional<PlayerState> playerFromReply(const QString &busName, const QDBusMessage &reply);

std::optional<PlayerState> readPlayer(const QDBusConnection &bus, const QString &busName);
// Asks for the player interface's properties without waiting; read the reply with
// playerFromReply.
QDBusPendingCall readPlayerAsync(const QDBusConnection &bus, const QString &busName);

// The player's desktop entry (for example "vlc" or "org.gnome.Rhythmbox3"), or an empty text.
QString desktopEntry(const QDBusConnection &bus, const QString &busName);
// Asks for the desktop entry without waiting; read the reply with stringFromGetReply.
QDBusPendingCall desktopEntryAsync(const QDBusConnection &bus, const QString &busName);

// The position `secondsSinceRead` after the state was read: it moves at the player's rate
// while playing, and stays within 0…length.
std::optional<qint64> extrapolatedPosition(const PlayerState &state, double secondsSinceRead);

// Calls a method of the player interface; returns whether the player answered without error.
bool callPlayer(const QDBusConnection &bus, const QString &busName, const QString &method,
                const QVariantList &arguments = {});

// Moves the player to an absolute position.
bool setPosition(const QDBusConnection &bus, const QString &busName, qint64 microseconds);

} // namespace Mpris
