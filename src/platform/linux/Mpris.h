#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Reading and driving media players over MPRIS, the session-bus interface every Linux player
// publishes. Calls wait at most a couple of seconds for a player that does not answer.
namespace Mpris {

inline const QString busPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int callTimeoutMs = 2000;

struct Metadata
{
    QString trackId;
    QString title;
    QStringList artists;
    QString artUrl;
    std::optional<qint64> lengthMicroseconds;

    bool operator==(const Metadata &) const = default;
};

struct PlayerState
{
    QString busName;
    // "Playing", "Paused" or "Stopped".
    QString playbackStatus;
    Metadata metadata;
    std::optional<qint64> positionMicroseconds;

    bool operator==(const PlayerState &) const = default;
};

// Whether a bus name is one an MPRIS player may own.
bool isPlayerName(const QString &busName);

// The players on the bus now, in the bus's order.
QStringList playerNames(const QDBusConnection &bus);

// The unique connection name that owns `busName`, or an empty text.
QString ownerOf(const QDBusConnection &bus, const QString &busName);

Metadata metadataFrom(const QVariantMap &metadata);

std::optional<PlayerState> readPlayer(const QDBusConnection &bus, const QString &busName);

// The player's desktop entry (for example "vlc" or "org.gnome.Rhythmbox3"), or an empty text.
QString desktopEntry(const QDBusConnection &bus, const QString &busName);

// Calls a method of the player interface; returns whether the player answered without error.
bool callPlayer(const QDBusConnection &bus, const QString &busName, const QString &method,
                const QVariantList &arguments = {});

// Moves the player to an absolute position.
bool setPosition(const QDBusConnection &bus, const QString &busName, qint64 microseconds);

// Reads a D-Bus a{sv}, wherever it came from.
QVariantMap toVariantMap(const QVariant &value);

} // namespace Mpris
