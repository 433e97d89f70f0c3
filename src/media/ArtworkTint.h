#pragma once

#include <QColor>
#include <QImage>

#include <optional>

namespace ArtworkTint {

// A display copy whose shorter side is `minSide` points, drawn at 2 pixels per point; an image
// whose shorter side is not longer than that comes back unchanged. Sizes are in points, that
// is pixels over the image's device pixel ratio.
QImage downscaled(const QImage &image, double minSide);

// The whole image averaged into one opaque colour. Premultiplied, so transparent areas pull
// toward black. Absent for an empty image.
std::optional<QColor> averageColor(const QImage &image);

} // namespace ArtworkTint
