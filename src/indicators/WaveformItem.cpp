// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/WaveformItem.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

namespace {

constexpr double barHeights[WaveformItem::barCount] = {0.35, 0.7, 1.0, 0.6, 0.3};
constexpr double barWidth = 1.8;
constexpr double barSpacing = 2;

} // namespace

WaveformItem::WaveformItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode, and nothing is drawn.
    setFlag(ItemHasContents);
    // The width fits the row of bars exactly: 5 × 1.8 + 4 × 2 = 17. Changing the bar count, width
    // or spacing means changing this too.
    setImplicitSize(17, 14);
    m_steps.setInterval(stepMilliseconds);
    connect(&m_steps, &QTimer::timeout, this, &WaveformItem::step);
}

void WaveformItem::setAnimating(bool animating)
{
    if (m_animating == animating)
        return;
    m_animating = animating;
    // m_animating must already hold the new value, because updateStepping reads it. The repaint is
    // needed as well: stopping brings the dimmed bars back to full strength without another step.
    updateStepping();
    update();
    emit animatingChanged();
}

void WaveformItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

// The row is centred both ways. In an item 27 wide, left is (27 - 17) / 2 = 5, so the bars start
// at 5, 8.8, 12.6, 16.4 and 20.2. In an item narrower than 17, left is negative and the row sticks
// out equally on both sides.
QList<QRectF> WaveformItem::bars() const
{
    const double rowWidth = barCount * barWidth + (barCount - 1) * barSpacing;
    const double left = (width() - rowWidth) / 2;
    QList<QRectF> rects;
    for (int i = 0; i < barCount; ++i) {
        const double barHeight = implicitHeight() * barHeights[i];
        rects.append(QRectF(left + i * (barWidth + barSpacing), (height() - barHeight) / 2,
                            barWidth, barHeight));
    }
    return rects;
}

double WaveformItem::barOpacity(int index) const
{
    return !m_animating || index == m_lit ? 1.0 : dimOpacity;
}

void WaveformItem::step()
{
    m_lit = (m_lit + 1) % barCount;
    update();
    emit litChanged();
}

void WaveformItem::updateStepping()
{
    // Hidden, the wave costs nothing: no timer runs.
    if (m_animating && isVisible())
        m_steps.start();
    else
        m_steps.stop();
}

void WaveformItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // This change reports effective visibility, so hiding a parent stops the timer too.
    if (change == ItemVisibleHasChanged)
        updateStepping();
    QQuickItem::itemChange(change, value);
}

void WaveformItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode *WaveformItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (!node) {
        node = new QSGNode;
        for (int i = 0; i < barCount; ++i) {
            QSGRectangleNode *bar = window()->createRectangleNode();
            // Deleting the root node then deletes its bars.
            bar->setFlag(QSGNode::OwnedByParent);
            node->appendChildNode(bar);
        }
    }
    const QList<QRectF> rects = bars();
    QSGNode *child = node->firstChild();
    for (int i = 0; i < barCount && child; ++i, child = child->nextSibling()) {
        auto *bar = static_cast<QSGRectangleNode *>(child);
        QColor ink = m_color;
        // Dimming multiplies the colour's own alpha: at alpha 0.5 an unlit bar is drawn at 0.2.
        ink.setAlphaF(m_color.alphaF() * barOpacity(i));
        // Setting an unchanged value would still mark the node dirty and repaint it.
        if (bar->rect() != rects[i])
            bar->setRect(rects[i]);
        if (bar->color() != ink)
            bar->setColor(ink);
    }
    return node;
}
