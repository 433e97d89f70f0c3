// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A wash of colour: the colour at 45 % from the bottom-leading corner, fading to nothing at the
// top-trailing one.
class TintBackgroundItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TintBackground)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr double opacityAtCorner = 0.45;

    explicit TintBackgroundItem(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) {}

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void colorChanged();

private:
    QColor m_color = Qt::transparent;
};
