// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/TintBackgroundItem.h"

#include <QLinearGradient>
#include <QPainter>

// Paints a diagonal wash of one colour; setting a different colour stores it, notifies bindings
// and schedules the repaint that runs paint().
void TintBackgroundItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void TintBackgroundItem::paint(QPainter *painter)
{
    if (!m_color.isValid() || m_color.alpha() == 0)
        return;
    QLinearGradient wash(0, height(), width(), 0);
    QColor start = m_color;
    // Replaces the colour's own alpha, so a half-transparent colour also starts at 0.45; only zero
    // alpha is treated specially, above.
    start.setAlphaF(opacityAtCorner);
    QColor end = m_color;
    // Keeps the same red, green and blue, so only the opacity changes along the wash.
    end.setAlphaF(0);
    wash.setColorAt(0, start);
    wash.setColorAt(1, end);
    painter->fillRect(QRectF(0, 0, width(), height()), wash);
}
