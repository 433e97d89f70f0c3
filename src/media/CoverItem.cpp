// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/CoverItem.h"

#include <QPainter>
#include <QPainterPath>

// Draws an image over the whole item, cropped around its centre and clipped to rounded corners.
// The setters store the value, signal it and request a repaint; paint then works out the crop from
// the item's current size.
CoverItem::CoverItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CoverItem::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void CoverItem::setRadius(double radius)
{
    m_radius = radius;
    emit radiusChanged();
    update();
}

void CoverItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF frame(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(frame, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    // Fill the frame, keeping the aspect ratio; what overflows is cut off.
    const QSizeF source = m_image.size();
    // The larger ratio makes the image cover both sides. A 400 × 200 image in a 100 × 100 frame
    // gets scale 0.5, so a 200 × 200 piece starting at x = 100 is shown.
    const double scale = std::max(frame.width() / source.width(), frame.height() / source.height());
    const QSizeF shown = frame.size() / scale;
    const QRectF cut((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                     shown.width(), shown.height());
    painter->drawImage(frame, m_image, cut);
}
