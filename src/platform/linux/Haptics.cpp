// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Haptics.h"

namespace {

// Linux has no trackpad feedback to ask for.
class NoHaptics : public HapticsPort
{
public:
    bool available() const override { return false; }
    void performAlignment() override {}
};

} // namespace

std::unique_ptr<HapticsPort> createSystemHaptics()
{
    return std::make_unique<NoHaptics>();
}
