// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Runs Fenlo as a tray-resident process; returns 0 when its event loop ends.
int fenloMain(int argc, char **argv);
