#include "platform/Pointer.h"

#include "platform/linux/X11.h"

#include <QCursor>

#include <X11/Xlib.h>

namespace {

class X11Pointer : public PointerPort
{
public:
    QPointF position() const override { return QCursor::pos(); }

    bool primaryButtonDown() const override
    {
        Display *display = X11::display();
        if (!display)
            return false;
        Window root, child;
        int rootX, rootY, x, y;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return mask & Button1Mask;
    }
};

} // namespace

std::unique_ptr<PointerPort> createSystemPointer()
{
    return std::make_unique<X11Pointer>();
}
