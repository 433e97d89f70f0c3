// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>

#include <memory>

// The global pointer and the primary button, read on demand: the collapsed panel gets no
// pointer events of its own.
struct PointerReading
{
    // Global screen coordinates, in logical pixels.
    QPointF position;
    bool primaryDown = false;
};

class PointerPort
{
public:
    virtual ~PointerPort() = default;
    virtual PointerReading read() const = 0;
    // Where the pointer matters now: `area` is the notch and its opening margin while the panel
    // is closed, the open panel and its closing margin while it is open. With
    // `buttonsEverywhere` the buttons count wherever the pointer is (a press anywhere keeps the
    // open panel open). A port that reads a global pointer needs neither; one that is told of
    // the pointer by the desktop watches just this.
    virtual void watch(const QRectF &area, bool buttonsEverywhere)
    {
        Q_UNUSED(area);
        Q_UNUSED(buttonsEverywhere);
    }
};

std::unique_ptr<PointerPort> createSystemPointer();
