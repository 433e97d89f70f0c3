// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QImage>

#include <optional>

namespace ArtworkTint {

// Covers beyond these are refused unread: a small file can claim a huge bitmap.
constexpr int maxCoverSide = 16384;
constexpr qint64 maxCoverPixels = 40'000'000;
// Larger covers are decoded at a reduced size; the tint averages them just as well.
constexpr qint64 decodedCoverPixels = 4'000'000;
// The display copy's longer side is at most this many times its shorter side's target.
constexpr double maxDisplayAspect = 4;

// Decodes a cover, checking its dimensions before decoding; null when the bytes are not an
// image, or it is larger than maxCoverSide or maxCoverPixels. At most decodedCoverPixels.
QImage decodeBounded(const QByteArray &bytes);

// A display copy whose shorter side is `minSide` points, drawn at 2 pixels per point; an image
// whose shorter side is not longer than that comes back unchanged. The longer side is further
// bounded to `minSide` × maxDisplayAspect, so a very tall or wide cover stays small. Sizes are
// in points, that is pixels over the image's device pixel ratio.
QImage downscaled(const QImage &image, double minSide);

// The whole image averaged into one opaque colour. Premultiplied, so transparent areas pull
// toward black. Absent for an empty image.
std::optional<QColor> averageColor(const QImage &image);

} // namespace ArtworkTint
