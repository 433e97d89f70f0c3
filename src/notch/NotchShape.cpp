// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchShape.h"

#include <algorithm>

namespace NotchShape {

QPainterPath path(const QSizeF &size, double bottomRadius)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    if (w <= 0 || h <= 0)
        return path;
    // The smooth corner reaches 1.28 radii along each edge; shrink it when the body is small.
    const double reach = std::clamp(bottomRadius * 1.28, 0.0, std::min(w / 2, h));
    const double handle = reach * 0.36;

    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, h - reach);
    path.cubicTo(w, h - handle, w - handle, h, w - reach, h);
    path.lineTo(reach, h);
    path.cubicTo(handle, h, 0, h - handle, 0, h - reach);
    path.closeSubpath();
    return path;
}

} // namespace NotchShape
