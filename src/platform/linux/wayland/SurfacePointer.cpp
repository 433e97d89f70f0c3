// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/wayland/SurfacePointer.h"

void SurfacePointer::moved(const QPointF &position, bool primaryDown)
{
    m_where = Where::over;
    m_position = position;
    m_primaryDown = primaryDown;
}

void SurfacePointer::left()
{
    m_where = Where::away;
    m_primaryDown = false;
}

void SurfacePointer::dragMoved(const QPointF &position)
{
    if (m_where != Where::dragging)
        m_dragArriving = true;
    m_where = Where::dragging;
    m_position = position;
}

void SurfacePointer::dragLeft()
{
    m_where = Where::away;
    m_primaryDown = false;
    m_dragArriving = false;
}

PointerReading SurfacePointer::read()
{
    switch (m_where) {
    case Where::away:
        return {farOutside, false};
    case Where::over:
        return {m_position, m_primaryDown};
    case Where::dragging:
        // The surface sees a drag only once it is over it, but the drag began elsewhere with
        // the button held: the first reading says so, as a global pointer would have.
        if (m_dragArriving) {
            m_dragArriving = false;
            return {farOutside, true};
        }
        return {m_position, true};
    }
    return {farOutside, false};
}

namespace {

class SurfacePointerPort : public PointerPort
{
public:
    explicit SurfacePointerPort(std::shared_ptr<SurfacePointer> pointer)
        : m_pointer(std::move(pointer))
    {
    }

    PointerReading read() const override { return m_pointer->read(); }

private:
    std::shared_ptr<SurfacePointer> m_pointer;
};

} // namespace

std::unique_ptr<PointerPort> createSurfacePointerPort(std::shared_ptr<SurfacePointer> pointer)
{
    return std::make_unique<SurfacePointerPort>(std::move(pointer));
}
