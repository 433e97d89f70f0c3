// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/ArtworkTint.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace ArtworkTint {

// An image whose size the reader cannot tell in advance is refused, just like one that is too
// large.
QImage decodeBounded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Both limits are needed: 7000 × 7000 passes the side limit but has 49 million pixels. The
    // product is taken in 64 bits so that it cannot overflow.
    if (!size.isValid() || size.isEmpty() || size.width() > maxCoverSide ||
        size.height() > maxCoverSide || qint64(size.width()) * size.height() > maxCoverPixels)
        return {};
    const double pixels = double(size.width()) * size.height();
    if (!(pixels > decodedCoverPixels))
        return reader.read();
    // Scaling both sides by the square root of the area ratio keeps the aspect ratio. For 8000 ×
    // 4000 the factor is about 0.354 and the target 2828 × 1414; truncation keeps the product
    // under the limit.
    const double factor = std::sqrt(decodedCoverPixels / pixels);
    const QSize target(std::max(1, int(size.width() * factor)),
                       std::max(1, int(size.height() * factor)));
    // Qt's smooth scaling turns a one-bit image black and white whatever its palette; at one bit
    // a pixel the whole image is small, so it is read whole and sampled instead.
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
        return reader.read().scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    reader.setScaledSize(target);
    return reader.read();
}

// With minSide 240, a 1000 × 500 image gets scale 0.48 and becomes 480 × 240 points, or 960 × 480
// pixels. For 3000 × 300 the first scale is 0.8, but 2400 exceeds 240 × 4, so the scale drops to
// 0.32 and the result is 960 × 96 points.
QImage downscaled(const QImage &image, double minSide)
{
    const QSizeF points = image.deviceIndependentSize();
    const double shorter = std::min(points.width(), points.height());
    const double longer = std::max(points.width(), points.height());
    double scale = minSide < shorter ? minSide / shorter : 1;
    if (longer * scale > minSide * maxDisplayAspect)
        scale = minSide * maxDisplayAspect / longer;
    // An empty image also leaves here, since its scale stays 1.
    if (!(scale < 1))
        return image;
    // std::round takes halves away from zero.
    const int w = std::max(1, int(std::round(points.width() * scale)));
    const int h = std::max(1, int(std::round(points.height() * scale)));
    QImage bitmap(2 * w, 2 * h, QImage::Format_RGBA8888);
    // When the bitmap cannot be allocated, the caller gets the full image instead.
    if (bitmap.isNull())
        return image;
    bitmap.fill(Qt::transparent);
    // Set before the painter is opened, so that it draws in points: a w × h rectangle then covers
    // all 2w × 2h pixels.
    bitmap.setDevicePixelRatio(2);
    QPainter painter(&bitmap);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), image);
    painter.end();
    return bitmap;
}

// Every pixel counts equally, whatever its alpha. An image half opaque white and half clear
// averages 127.5 per channel, which rounds to 128: a middle grey.
std::optional<QColor> averageColor(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // One known 32-bit format lets each scan line be read as QRgb values.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    quint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            red += qRed(row[x]);
            green += qGreen(row[x]);
            blue += qBlue(row[x]);
        }
    }
    const double count = double(pixels.width()) * pixels.height();
    const auto channel = [&](quint64 sum) { return int(std::round(sum / count)); };
    return QColor(channel(red), channel(green), channel(blue));
}

} // namespace ArtworkTint
