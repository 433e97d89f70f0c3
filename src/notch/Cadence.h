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

// What lets the heartbeat rest after a tick, until the pointer port tells of the pointer's
// arrival: the panel is closed and nothing holds it, the pointer is off the notch and has not
// moved since the last tick, and nothing the heartbeat paces needs it (each service that the
// system tells of its changes needs no pacing).
struct RestInputs
{
    bool expanded = false;
    // A menu is open, or the panel is being presented after a second start.
    bool held = false;
    // The pointer counts as on the notch: the open delay is being counted.
    bool hovering = false;
    // The pointer and its buttons read as at the tick before.
    bool pointerStill = false;
    // The clipboard history is kept and copies are found only by polling.
    bool clipboardPolls = false;
    // A change the HUD shows is found only by polling.
    bool hudPolls = false;
    // The collapsed media indicator follows a player only by asking it.
    bool musicPolls = false;
};

bool mayRest(const RestInputs &inputs);
