// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// One now-playing track.
struct TrackInfo
{
    QString title;
    QString artist;
    bool isPlaying = false;
    // Scripting mode: where the player says the cover is.
    std::optional<QUrl> artworkURL;
    // Adapter mode: the encoded cover image.
    std::optional<QByteArray> artworkData;
    std::optional<double> duration;
    // The player asked in scripting mode ("Spotify", "Music"); empty for adapter tracks.
    QString player;
    QString playerName;
    // How fast the position moves while playing (1 is normal speed).
    double playbackRate = 1;

    bool operator==(const TrackInfo &) const = default;
};
