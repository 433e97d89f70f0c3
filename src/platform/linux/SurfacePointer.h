// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Pointer.h"

#include <QObject>
#include <QPointF>

#include <functional>

#include <memory>

// The pointer as the panel's own surface sees it: a Wayland client learns where the pointer is
// only while it is over one of its surfaces. The panel window feeds in its events (global
// coordinates, logical pixels); the heartbeat reads the result as it reads a global pointer.
class SurfacePointer
{
public:
    // Reported while the pointer is elsewhere: outside every area the panel measures.
    static constexpr QPointF farOutside{-1.0e6, -1.0e6};

    // Entry, motion, press or release over the surface (or anywhere during a press it holds).
    void moved(const QPointF &position, bool primaryDown);
    void left();
    // A drag from another program is over the surface.
    void dragMoved(const QPointF &position);
    // The drag left or was dropped.
    void dragLeft();

    PointerReading read();
    // Counts what the surface was told, so that a reader can tell how long it has heard
    // nothing.
    quint64 events() const { return m_events; }
    // Called once, soon after, when the pointer or a drag next comes onto the surface.
    void onArrival(std::function<void()> arrived) { m_arrived = std::move(arrived); }

private:
    enum class Where
    {
        away,
        over,
        dragging
    };

    Where m_where = Where::away;
    QPointF m_position;
    bool m_primaryDown = false;
    // A drag came in since the last reading, which has not yet seen it begin outside.
    bool m_dragArriving = false;
    quint64 m_events = 0;
    std::function<void()> m_arrived;

    void arrive();
};

// Hands what a window sees of the pointer and of drags to the surface pointer; `origin` is
// where the window's top left corner lies on the screen.
class PointerWatch : public QObject
{
public:
    PointerWatch(std::shared_ptr<SurfacePointer> pointer, std::function<QPointF()> origin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<SurfacePointer> m_pointer;
    std::function<QPointF()> m_origin;
};

std::unique_ptr<PointerPort> createSurfacePointerPort(std::shared_ptr<SurfacePointer> pointer);
