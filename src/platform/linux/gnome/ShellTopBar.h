// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/TopBar.h"

#include <memory>

class ShellExtension;

// GNOME Shell's top bar, whose clock sits in the middle, under the notch; Fenlo's extension
// moves it, and puts it back when Fenlo leaves the bus.
class ShellTopBar : public TopBar
{
public:
    explicit ShellTopBar(std::shared_ptr<ShellExtension> extension);
    bool canMoveClock() const override { return true; }
    void setClockAside(bool aside) override;

private:
    std::shared_ptr<ShellExtension> m_extension;
};
