// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

// A logout or `kill` sends SIGTERM (SIGINT and SIGHUP are taken the same way). The event loop
// is asked to quit, so the usual shutdown runs and writes everything; if the process is still
// there after `grace` (the main thread is stuck or slow), a thread of its own writes what is
// still pending (PendingWrites), for at most `writeTime`, and ends the process.
void quitOnTerminationSignals(std::chrono::milliseconds grace = std::chrono::milliseconds(500),
                              std::chrono::milliseconds writeTime = std::chrono::milliseconds(300));
