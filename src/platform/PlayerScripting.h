// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>
#include <optional>

// Asks a named player application ("Spotify", "Music") directly, for when no media adapter
// reports what plays. Calls other than isRunning may block; they run off the main thread.
class PlayerScripting
{
public:
    virtual ~PlayerScripting() = default;

    virtual bool isRunning(const QString &player) const = 0;
    // The current track as "name|||artist|||state|||" plus the cover URL when asked for, each
    // field escaped with escapeAnswerField; empty while the player is stopped; absent when the
    // player cannot be asked.
    virtual std::optional<QString> currentTrack(const QString &player,
                                                bool withArtworkUrl) const = 0;
    // "playpause", "next track" or "previous track".
    virtual void command(const QString &player, const QString &command) const = 0;
};

std::unique_ptr<PlayerScripting> createSystemPlayerScripting();

// A field of a track answer with "\" and "|" escaped by a "\", so that a title holding "|||"
// cannot shift the fields after it.
inline QString escapeAnswerField(const QString &field)
{
    QString escaped;
    escaped.reserve(field.size());
    for (const QChar c : field) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('|'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}
