// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/SurfacePointer.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTimer>

// Turns a window's pointer and drag events into a state that can be polled. The event filter adds
// the window's origin to each local position and feeds the shared SurfacePointer, which the port
// reads when asked. A move or drag also sends off the waiting arrival callback, which is used up
// by that and must be set again for another wake.
void SurfacePointer::arrive()
{
    if (!m_arrived)
        return;
    // Told from within the window's event handling: the heartbeat starts once that is done.
    QTimer::singleShot(0, std::move(m_arrived));
    // A moved-from std::function may still hold something; clearing it makes the next event return
    // early above.
    m_arrived = nullptr;
}

void SurfacePointer::moved(const QPointF &position, bool primaryDown)
{
    ++m_events;
    arrive();
    m_where = Where::over;
    m_position = position;
    m_primaryDown = primaryDown;
}

void SurfacePointer::left()
{
    ++m_events;
    m_where = Where::away;
    m_primaryDown = false;
}

void SurfacePointer::dragMoved(const QPointF &position)
{
    ++m_events;
    arrive();
    // Further drag moves before a reading leave the mark set. Enter at (10, 5), then move to (12,
    // 6): the first reading gives farOutside, the second (12, 6), both with the button down.
    if (m_where != Where::dragging)
        m_dragArriving = true;
    m_where = Where::dragging;
    m_position = position;
}

void SurfacePointer::dragLeft()
{
    ++m_events;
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

PointerWatch::PointerWatch(std::shared_ptr<SurfacePointer> pointer, std::function<QPointF()> origin)
    : m_pointer(std::move(pointer)), m_origin(std::move(origin))
{
}

bool PointerWatch::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Entry counts as button up; the next move, press or release brings the real state.
        m_pointer->moved(m_origin() + static_cast<QEnterEvent *>(event)->position(), false);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // buttons() is the state after the event, so releasing the left button already gives
        // false.
        m_pointer->moved(m_origin() + mouse->position(), mouse->buttons().testFlag(Qt::LeftButton));
        break;
    }
    case QEvent::Leave:
        m_pointer->left();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        m_pointer->dragMoved(m_origin() + static_cast<QDropEvent *>(event)->position());
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        m_pointer->dragLeft();
        break;
    default:
        break;
    }
    // Never consumes the event: the window still handles it.
    return false;
}

namespace {

class SurfacePointerPort : public PointerPort
{
public:
    explicit SurfacePointerPort(std::shared_ptr<SurfacePointer> pointer)
        : m_pointer(std::move(pointer))
    {
    }

    // Const covers only the pointer held here: a reading can still use up the drag's arriving
    // mark.
    PointerReading read() const override { return m_pointer->read(); }
    bool wakeOnArrival(std::function<void()> arrived) override
    {
        m_pointer->onArrival(std::move(arrived));
        return true;
    }
    void cancelWake() override { m_pointer->onArrival(nullptr); }

private:
    std::shared_ptr<SurfacePointer> m_pointer;
};

} // namespace

std::unique_ptr<PointerPort> createSurfacePointerPort(std::shared_ptr<SurfacePointer> pointer)
{
    return std::make_unique<SurfacePointerPort>(std::move(pointer));
}
