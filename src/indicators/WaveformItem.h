// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A sound wave of five bars. While animating, a highlight runs across the bars, one after
// another, a few times a second: enough to read as motion. It plays for hours while music
// does, so each step touches only the scene nodes of the two bars whose light changes: no
// script runs and no binding is evaluated.
class WaveformItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Waveform)
    Q_PROPERTY(bool animating READ animating WRITE setAnimating NOTIFY animatingChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int lit READ lit NOTIFY litChanged)

public:
    static constexpr int barCount = 5;
    static constexpr int stepMilliseconds = 140;
    static constexpr double dimOpacity = 0.4;

    explicit WaveformItem(QQuickItem *parent = nullptr);

    bool animating() const { return m_animating; }
    void setAnimating(bool animating);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The bar that is lit while animating.
    int lit() const { return m_lit; }
    bool isStepping() const { return m_steps.isActive(); }

    // The bars in item coordinates, left to right.
    QList<QRectF> bars() const;
    // How strongly each bar shows.
    double barOpacity(int index) const;

signals:
    void animatingChanged();
    void colorChanged();
    void litChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void step();
    void updateStepping();

    bool m_animating = false;
    QColor m_color = Qt::white;
    int m_lit = 0;
    QTimer m_steps;
};
