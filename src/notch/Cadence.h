// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/FenloTab.h"

#include <QtGlobal>

// Which services one heartbeat asks to refresh.
struct PacedCalls
{
    bool battery = false;
    bool music = false;
    bool hud = false;
    bool clipboard = false;
    bool monitor = false;

    bool operator==(const PacedCalls &) const = default;
};

struct CadenceInputs
{
    qint64 tickCount = 0;
    bool expanded = false;
    bool showMediaIndicator = true;
    bool clipboardHidden = false;
    FenloTab activeTab = FenloTab::music;
};

// Battery every 30 s; music every 2 s open, or every 5 s closed with the media indicator on;
// HUD every 0.3 s; clipboard every second unless its tab is hidden; monitor every 2.5 s while
// open on its tab.
PacedCalls pacedCalls(const CadenceInputs &inputs);
