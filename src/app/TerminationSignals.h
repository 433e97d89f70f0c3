// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

// A logout or `kill` sends SIGTERM (SIGINT and SIGHUP are taken the same way). The event loop
// is asked to quit, so the usual shutdown runs and writes everything; if the process is still
// there after `grace` (the main thread is stuck or slow), a thread of its own writes what is
// still pending (PendingWrites), for at most `writeTime`, and ends the process.
// Once the event loop has returned, the shutdown is under way rather than stuck: it then gets
// `shutdownTime` more (a long shelf's last write and sync), before the same happens.
void quitOnTerminationSignals(std::chrono::milliseconds grace = std::chrono::milliseconds(500),
                              std::chrono::milliseconds writeTime = std::chrono::milliseconds(300),
                              std::chrono::milliseconds shutdownTime = std::chrono::seconds(5));

// The event loop has returned: what follows is the usual shutdown.
void shutdownUnderWay();

// A process that ends without its usual shutdown (Qt ends it when the display server goes)
// still writes what is pending. Call once the first settings object exists, so that this runs
// before Qt's own global objects are gone.
void writePendingAtExit();
