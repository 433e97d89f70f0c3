// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/linux/Mpris.h"

#include <QByteArray>

#include <optional>

namespace AdapterRecord {

// Every record stays under this, whatever a player sends, well within the 8 MiB line the app
// reads: a cover that would push a record past it is left out, and so are texts beyond
// maxTextLength characters.
constexpr qsizetype maxRecordBytes = 6 * 1024 * 1024;
constexpr qsizetype maxTextLength = 16 * 1024;

// The record that says nothing plays.
QByteArray empty();

// One line (without its line feed) for the chosen player's state, with its position at the
// time of writing.
QByteArray forPlayer(const Mpris::PlayerState &state, std::optional<qint64> positionMicroseconds,
                     const QString &applicationID, const std::optional<QByteArray> &artwork);

// The application behind a player: its desktop entry, else the first word of its bus name
// after the MPRIS prefix ("org.mpris.MediaPlayer2.vlc.instance42" → "vlc").
QString applicationID(const QString &busName, const QString &desktopEntry);

} // namespace AdapterRecord
