// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A cover filling its frame (cropped, not squeezed) inside smooth rounded corners.
class CoverItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CoverView)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit CoverItem(QQuickItem *parent = nullptr);

    // QImage shares its data implicitly, so returning it by value copies no pixels.
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    double radius() const { return m_radius; }
    void setRadius(double radius);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void radiusChanged();

private:
    // Null until set, and paint then draws nothing.
    QImage m_image;
    // In item units, used for both axes of each corner. Half the shorter side of the frame gives
    // fully round ends.
    double m_radius = 14;
};
