// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>

// The desktop's short event sounds, by their sound-theme name ("complete", "bell", …).
class SystemSound
{
public:
    virtual ~SystemSound() = default;
    // Plays the sound once without waiting for it; nothing happens when the theme has no such
    // sound or there is nothing to play it on.
    virtual void play(const QString &name) = 0;
};

std::unique_ptr<SystemSound> createSystemSound();
