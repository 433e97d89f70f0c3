// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace NotchShape {

// A body with square top corners and smooth ("continuous") rounded bottom corners, with its
// top-left corner at the origin. The curve starts farther from the corner than a circular arc
// would and bends more gently, so the straight edges flow into it.
QPainterPath path(const QSizeF &size, double bottomRadius);

// Bottom corner radius of the open and the collapsed body.
constexpr double openRadius = 24;
constexpr double collapsedRadius = 10;

} // namespace NotchShape
