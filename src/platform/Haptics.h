// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// Trackpad feedback; machines without it report so and ignore requests.
class HapticsPort
{
public:
    virtual ~HapticsPort() = default;
    virtual bool available() const = 0;
    // The short "alignment" tap given when the panel opens.
    virtual void performAlignment() = 0;
};

std::unique_ptr<HapticsPort> createSystemHaptics();
