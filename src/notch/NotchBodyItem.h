// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/Spring.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Calls `step` with the seconds since its last call on each tick of Qt's animation timer, for
// as long as it runs. That timer advances Qt Quick's own animations too, all in one go, so a
// frame that moves a spring and a fade is drawn once; it sleeps while nothing runs.
class SpringFrames : public QAbstractAnimation
{
public:
    explicit SpringFrames(std::function<void(double)> step, QObject *parent = nullptr);
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(State newState, State oldState) override;

private:
    std::function<void(double)> m_step;
    int m_lastTime = 0;
};

// The black notch body. It follows its target size and corner radius with one spring, and
// reports its outline in window coordinates so the window can be cut to it.
class NotchBodyItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NotchBody)
    Q_PROPERTY(QSizeF targetSize READ targetSize WRITE setTargetSize NOTIFY targetSizeChanged)
    Q_PROPERTY(
        double targetRadius READ targetRadius WRITE setTargetRadius NOTIFY targetRadiusChanged)
    Q_PROPERTY(double outlineOpacity READ outlineOpacity WRITE setOutlineOpacity NOTIFY
                   outlineOpacityChanged)
    Q_PROPERTY(double radius READ radius NOTIFY shapeChanged)

public:
    static constexpr double outlineWidth = 2;

    explicit NotchBodyItem(QQuickItem *parent = nullptr);

    QSizeF targetSize() const { return m_targetSize; }
    void setTargetSize(const QSizeF &size);
    double targetRadius() const { return m_targetRadius; }
    void setTargetRadius(double radius);
    double outlineOpacity() const { return m_outlineOpacity; }
    void setOutlineOpacity(double opacity);
    double radius() const { return m_radius.value; }

    bool isAnimating() const { return m_frames.state() == QAbstractAnimation::Running; }
    // Jumps to the target at once (for still pictures).
    Q_INVOKABLE void finishAnimation();
    // Advances the spring by `seconds`.
    void advance(double seconds);

    void paint(QPainter *painter) override;

signals:
    void targetSizeChanged();
    void targetRadiusChanged();
    void outlineOpacityChanged();
    // The outline in window coordinates.
    void shapeChanged(const QPainterPath &windowShape);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void animate();
    void applyState();
    void emitShape();

    Spring m_spring;
    QSizeF m_targetSize;
    double m_targetRadius = 0;
    double m_outlineOpacity = 0;
    Spring::State m_width, m_height, m_radius;
    bool m_placed = false;
    bool m_applying = false;
    SpringFrames m_frames;
};
