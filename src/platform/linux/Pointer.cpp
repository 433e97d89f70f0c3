#include "platform/Pointer.h"

#include "platform/linux/X11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>

namespace {

// One query of the X server answers both the position and the buttons. It goes over a
// connection of its own: on Qt's, every reply would travel through Qt's event reader thread,
// which doubles the wake-ups of a heartbeat that runs ten times a second for good.
class X11Pointer : public PointerPort
{
public:
    X11Pointer()
    {
        if (Display *shared = X11::display())
            m_display = XOpenDisplay(DisplayString(shared));
    }

    ~X11Pointer() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    PointerReading read() const override
    {
        Display *display = m_display;
        if (!display)
            return {QCursor::pos(), false};
        Window root, child;
        int rootX = 0, rootY = 0, x, y;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return {toLogical(QPoint(rootX, rootY)), (mask & Button1Mask) != 0};
    }

private:
    // The server counts device pixels; Qt's global coordinates are logical ones.
    static QPointF toLogical(const QPoint &device)
    {
        for (QScreen *screen : QGuiApplication::screens()) {
            const QRect native(screen->geometry().topLeft(),
                               screen->geometry().size() * screen->devicePixelRatio());
            if (native.contains(device))
                return QPointF(screen->geometry().topLeft()) +
                       QPointF(device - native.topLeft()) / screen->devicePixelRatio();
        }
        return QPointF(device);
    }

    Display *m_display = nullptr;
};

} // namespace

std::unique_ptr<PointerPort> createSystemPointer()
{
    return std::make_unique<X11Pointer>();
}
