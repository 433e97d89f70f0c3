// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Text from outside (titles, names, copied texts, events) made fit to show as one label.
namespace OutsideText {

// For a field of several lines: every kind of line break becomes one '\n', blank lines and
// breaks at either end go, tabs become spaces, and control characters go, those that change
// the direction of what follows among them.
QString lines(const QString &text);
// The same for a one-line field, each line break a single space.
QString oneLine(const QString &text);

} // namespace OutsideText
