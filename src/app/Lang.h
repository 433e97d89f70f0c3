// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// The language switch: every user-visible text is Spanish or English, chosen once per process.
namespace Lang {

// True when the first preferred UI language begins with "es", case-insensitively.
// An empty list counts as English.
bool isSpanishFor(const QStringList &preferredLanguages);

// The system's answer, computed on first use (from any thread) and fixed for the process.
bool isSpanish();

} // namespace Lang
