// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>
#include <variant>

// One now-playing record of the media adapter, as parsed from its line.
struct StreamUpdate
{
    QString title;
    QString artist;
    bool playing = false;
    std::optional<QString> bundleID;
    std::optional<QByteArray> artworkData;
    // Within 0…maxTrackLength when present.
    std::optional<double> duration;
    std::optional<double> elapsed;
    // How fast the position moves while playing, within 0…maxPlaybackRate.
    double playbackRate = 1;

    bool operator==(const StreamUpdate &) const = default;
};

// A line the system does not understand; it is ignored.
struct StreamInvalid
{
    bool operator==(const StreamInvalid &) const = default;
};
// A well-formed record saying nothing plays.
struct StreamEmpty
{
    bool operator==(const StreamEmpty &) const = default;
};

using StreamParseResult = std::variant<StreamUpdate, StreamInvalid, StreamEmpty>;

constexpr double maxPlaybackRate = 16;
// Seconds: a day.
constexpr double maxTrackLength = 24 * 60 * 60;

// Parses one line of the adapter's output. Pure; safe on any thread.
StreamParseResult parseStreamLine(const QByteArray &line);

// Standard Base64 with characters outside its alphabet skipped; absent when what remains is
// not valid Base64.
std::optional<QByteArray> decodeLenientBase64(const QByteArray &text);

// Cuts the adapter's output into lines. A line that grows past `maxLineBytes` without a line
// feed is dropped whole, so a runaway writer cannot make it hold unbounded memory.
class LineBuffer
{
public:
    static constexpr qsizetype defaultMaxLineBytes = 8 * 1024 * 1024;

    explicit LineBuffer(qsizetype maxLineBytes = defaultMaxLineBytes) : m_max(maxLineBytes) {}

    // Adds a chunk; returns the lines it completed, oldest first, without their line feeds.
    // A carriage return before the line feed stays part of the line.
    QByteArrayList append(const QByteArray &chunk);

    qsizetype pendingBytes() const { return m_data.size(); }

private:
    QByteArray m_data;
    qsizetype m_max;
    // Inside an oversized line: everything up to its line feed is thrown away.
    bool m_discarding = false;
};
