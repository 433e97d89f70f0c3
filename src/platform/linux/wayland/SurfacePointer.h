// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Pointer.h"

#include <QPointF>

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
};

std::unique_ptr<PointerPort> createSurfacePointerPort(std::shared_ptr<SurfacePointer> pointer);
