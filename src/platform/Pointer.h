// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>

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
};

std::unique_ptr<PointerPort> createSystemPointer();
