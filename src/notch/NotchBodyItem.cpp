// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchBodyItem.h"

#include "notch/NotchShape.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

// Springs the notch body's width, height and corner radius towards their targets and paints the
// result in black. A setter stores its target and starts the frames; each frame calls advance(),
// which steps the three states, and applyState() then resizes the item, sends out the new outline
// and asks for a repaint. When all three have settled, finishAnimation() stops the frames and
// snaps to the exact targets.
SpringFrames::SpringFrames(std::function<void(double)> step, QObject *parent)
    : QAbstractAnimation(parent), m_step(std::move(step))
{
}

void SpringFrames::updateCurrentTime(int currentTime)
{
    // A late frame still lands where the curve is at this moment.
    const double seconds = std::min((currentTime - m_lastTime) / 1000.0, 0.1);
    // The whole gap is used up even when the step was capped: a frame after 250 ms steps by 0.1 s,
    // and later frames do not make up the rest.
    m_lastTime = currentTime;
    if (seconds > 0)
        m_step(seconds);
}

void SpringFrames::updateState(State newState, State)
{
    // A new run counts from zero again. Measured against the last run's time, its first frame
    // would come out negative and be skipped.
    if (newState == Running)
        m_lastTime = currentTime();
}

NotchBodyItem::NotchBodyItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_frames([this](double seconds) { advance(seconds); })
{
    setAntialiasing(true);
}

void NotchBodyItem::setTargetSize(const QSizeF &size)
{
    if (m_targetSize == size)
        return;
    m_targetSize = size;
    emit targetSizeChanged();
    animate();
}

void NotchBodyItem::setTargetRadius(double radius)
{
    if (qFuzzyCompare(m_targetRadius, radius))
        return;
    m_targetRadius = radius;
    emit targetRadiusChanged();
    animate();
}

void NotchBodyItem::setOutlineOpacity(double opacity)
{
    if (qFuzzyCompare(m_outlineOpacity, opacity))
        return;
    m_outlineOpacity = opacity;
    emit outlineOpacityChanged();
    update();
}

void NotchBodyItem::animate()
{
    // The first size is where the body starts, not something to animate towards.
    if (!m_placed) {
        finishAnimation();
        m_placed = true;
        return;
    }
    // A run under way is left alone: advance() reads the targets on each frame, so a new one bends
    // the motion instead of restarting it.
    if (m_frames.state() != QAbstractAnimation::Running)
        m_frames.start();
}

void NotchBodyItem::finishAnimation()
{
    m_frames.stop();
    m_width = {m_targetSize.width(), 0};
    m_height = {m_targetSize.height(), 0};
    m_radius = {m_targetRadius, 0};
    applyState();
}

void NotchBodyItem::advance(double seconds)
{
    m_width = m_spring.step(m_width, m_targetSize.width(), seconds);
    m_height = m_spring.step(m_height, m_targetSize.height(), seconds);
    m_radius = m_spring.step(m_radius, m_targetRadius, seconds);
    if (Spring::settled(m_width, m_targetSize.width()) &&
        Spring::settled(m_height, m_targetSize.height()) &&
        Spring::settled(m_radius, m_targetRadius)) {
        finishAnimation();
        return;
    }
    applyState();
}

void NotchBodyItem::applyState()
{
    // Resizing calls geometryChange() at once; the flag keeps that from emitting too, so each call
    // here sends one outline, even when only the radius moved.
    m_applying = true;
    setImplicitSize(std::max(0.0, m_width.value), std::max(0.0, m_height.value));
    m_applying = false;
    emitShape();
    update();
}

void NotchBodyItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Moves made by the layout (centring) change the outline too.
    if (!m_applying)
        emitShape();
}

void NotchBodyItem::emitShape()
{
    // The path is in item coordinates. Adding the item's origin in the scene is enough as long as
    // the item is neither scaled nor rotated.
    emit shapeChanged(NotchShape::path(size(), radius()).translated(mapToScene({0, 0})));
}

void NotchBodyItem::paint(QPainter *painter)
{
    const QPainterPath body = NotchShape::path(size(), radius());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(body, Qt::black);
    if (m_outlineOpacity > 0) {
        QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        accent.setAlphaF(m_outlineOpacity);
        painter->strokePath(body, QPen(accent, outlineWidth));
    }
}
