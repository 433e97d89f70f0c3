// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PlayerScripting.h"

#include "platform/linux/Mpris.h"

#include <QHash>

namespace {

// The players that can be asked by name, and the MPRIS names they own. "Music" has no Linux
// counterpart and is never running.
const QHash<QString, QString> &busNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Spotify"), QStringLiteral("org.mpris.MediaPlayer2.spotify")},
    };
    return names;
}

// Keeps no state: each call maps the player's name through busNames() and asks the session bus
// afresh. A name missing from that table maps to an empty string, and each method then stops
// before touching the bus.
class MprisPlayerScripting : public PlayerScripting
{
public:
    bool isRunning(const QString &player) const override
    {
        const QString busName = busNames().value(player);
        return !busName.isEmpty() &&
               !Mpris::ownerOf(QDBusConnection::sessionBus(), busName).isEmpty();
    }

    // Absent means the player is unknown or could not be read; an empty string means it answered
    // but is stopped. Callers have to keep the two apart.
    std::optional<QString> currentTrack(const QString &player, bool withArtworkUrl) const override
    {
        const QString busName = busNames().value(player);
        if (busName.isEmpty())
            return std::nullopt;
        const auto state = Mpris::readPlayer(QDBusConnection::sessionBus(), busName);
        if (!state)
            return std::nullopt;
        if (state->playbackStatus == QLatin1String("Stopped"))
            return QString();
        const QString separator = QStringLiteral("|||");
        // Four fields in fixed order: title, artists, status, artwork. A playing track T by A and
        // B without artwork gives "T|||A, B|||playing|||"; the last field stays, empty, so the
        // field count does not change.
        return escapeAnswerField(state->metadata.title) + separator +
               escapeAnswerField(state->metadata.artists.join(QStringLiteral(", "))) + separator +
               escapeAnswerField(state->playbackStatus.toLower()) + separator +
               escapeAnswerField(withArtworkUrl ? state->metadata.artUrl : QString());
    }

    // Both lookups are exact and case-sensitive; an unlisted player or command is dropped
    // silently, and the caller gets no result either way.
    void command(const QString &player, const QString &command) const override
    {
        static const QHash<QString, QString> methods = {
            {QStringLiteral("playpause"), QStringLiteral("PlayPause")},
            {QStringLiteral("next track"), QStringLiteral("Next")},
            {QStringLiteral("previous track"), QStringLiteral("Previous")},
        };
        const QString busName = busNames().value(player);
        const QString method = methods.value(command);
        if (!busName.isEmpty() && !method.isEmpty())
            Mpris::callPlayer(QDBusConnection::sessionBus(), busName, method);
    }
};

} // namespace

std::unique_ptr<PlayerScripting> createSystemPlayerScripting()
{
    return std::make_unique<MprisPlayerScripting>();
}
