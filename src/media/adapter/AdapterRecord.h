#pragma once

#include "platform/linux/Mpris.h"

#include <QByteArray>

#include <optional>

namespace AdapterRecord {

// The record that says nothing plays.
QByteArray empty();

// One line (without its line feed) for the chosen player's state.
QByteArray forPlayer(const Mpris::PlayerState &state, const QString &applicationID,
                     const std::optional<QByteArray> &artwork);

// The application behind a player: its desktop entry, else the first word of its bus name
// after the MPRIS prefix ("org.mpris.MediaPlayer2.vlc.instance42" → "vlc").
QString applicationID(const QString &busName, const QString &desktopEntry);

} // namespace AdapterRecord
