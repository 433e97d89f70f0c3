#include "media/ArtworkTint.h"

#include <QPainter>

#include <cmath>

namespace ArtworkTint {

QImage downscaled(const QImage &image, double minSide)
{
    const QSizeF points = image.deviceIndependentSize();
    const double shorter = std::min(points.width(), points.height());
    if (!(minSide < shorter))
        return image;
    const double scale = minSide / shorter;
    // std::round takes halves away from zero.
    const int w = int(std::round(points.width() * scale));
    const int h = int(std::round(points.height() * scale));
    QImage bitmap(2 * w, 2 * h, QImage::Format_RGBA8888);
    if (bitmap.isNull())
        return image;
    bitmap.fill(Qt::transparent);
    bitmap.setDevicePixelRatio(2);
    QPainter painter(&bitmap);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), image);
    painter.end();
    return bitmap;
}

std::optional<QColor> averageColor(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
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
