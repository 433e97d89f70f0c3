// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSettings>
#include <QString>

// Values the main thread has taken in but not yet written to their settings file. When the
// process must end while the main thread is stuck, another thread writes them with writeAll().
namespace PendingWrites {

// `value` waits to be written under `key` of `store`'s file.
void hold(const QSettings &store, const QString &key, const QString &value);
// It was written the usual way, or is no longer wanted.
void release(const QSettings &store, const QString &key);
// Writes every value held, through settings objects of the calling thread's own, and forgets
// them; returns how many were written. Safe from any thread, while Qt's global objects last
// (from an atexit handler registered after the first settings object was made, too).
int writeAll();

} // namespace PendingWrites
