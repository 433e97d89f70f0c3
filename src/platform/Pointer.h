#pragma once

#include <QPointF>

#include <memory>

// The global pointer and the primary button, read on demand: the collapsed panel gets no
// pointer events of its own.
class PointerPort
{
public:
    virtual ~PointerPort() = default;
    // Global screen coordinates, in logical pixels.
    virtual QPointF position() const = 0;
    virtual bool primaryButtonDown() const = 0;
};

std::unique_ptr<PointerPort> createSystemPointer();
