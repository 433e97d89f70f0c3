// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

// The global pointer and the primary button, read on demand: the collapsed panel gets no
// pointer events of its own.
struct PointerReading
{
    // Global screen coordinates, in logical pixels.
    QPointF position;
    bool primaryDown = false;

    bool operator==(const PointerReading &) const = default;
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
    // Lets the heartbeat sleep while the pointer is away: `arrived` is called once, on the main
    // thread, when the pointer may have come near the watched area (a port told of the pointer
    // by the desktop: when it crosses into the area or onto the panel; one that reads a global
    // pointer: at its next motion or press anywhere). False when the port cannot tell, and the
    // heartbeat keeps reading. A later call replaces the earlier one.
    virtual bool wakeOnArrival(std::function<void()> arrived)
    {
        Q_UNUSED(arrived);
        return false;
    }
    // The heartbeat is awake again by other means: `arrived` is not called.
    virtual void cancelWake() {}
};
