// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/adapter/PlayerChoice.h"

// Keeps a pointer to the best candidate seen so far in one pass. An unknown status ranks with the
// stopped ones, so a list without a playing or paused player gives nullopt. On a full tie the
// earlier candidate stays.
std::optional<QString> choosePlayer(const QList<PlayerCandidate> &candidates)
{
    const auto rank = [](const PlayerCandidate &c) {
        if (c.status == QLatin1String("Playing"))
            return 2;
        if (c.status == QLatin1String("Paused"))
            return 1;
        return 0;
    };
    const PlayerCandidate *best = nullptr;
    for (const PlayerCandidate &candidate : candidates) {
        if (rank(candidate) == 0)
            continue;
        if (!best || rank(candidate) > rank(*best) ||
            (rank(candidate) == rank(*best) && candidate.lastActive > best->lastActive))
            best = &candidate;
    }
    return best ? std::optional(best->busName) : std::nullopt;
}
