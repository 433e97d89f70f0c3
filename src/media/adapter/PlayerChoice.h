// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

#include <optional>

struct PlayerCandidate
{
    QString busName;
    // "Playing", "Paused" or "Stopped".
    QString status;
    // Larger is more recent.
    quint64 lastActive = 0;
};

// A playing player beats a paused one; among equals the most recently active wins; stopped
// players count as nothing.
std::optional<QString> choosePlayer(const QList<PlayerCandidate> &candidates);
