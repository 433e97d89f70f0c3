// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Pointer.h"

#include "platform/linux/X11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// One query of the X server answers both the position and the buttons. It goes over a
// connection of its own: on Qt's, every reply would travel through Qt's event reader thread,
// which doubles the wake-ups of a heartbeat that runs ten times a second for good. The query
// is sent through xcb: Xlib would first wait for the socket to be writable, one more system
// call on every tick.
class X11Pointer : public PointerPort
{
public:
    X11Pointer()
    {
        Display *shared = X11::display();
        if (!shared)
            return;
        int screen = 0;
        m_connection = xcb_connect(DisplayString(shared), &screen);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (; roots.rem > 0 && screen > 0; --screen)
            xcb_screen_next(&roots);
        if (roots.rem > 0)
            m_root = roots.data->root;
    }

    ~X11Pointer() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    PointerReading read() const override
    {
        xcb_query_pointer_reply_t *reply =
            m_root ? xcb_query_pointer_reply(m_connection,
                                             xcb_query_pointer(m_connection, m_root), nullptr)
                   : nullptr;
        if (!reply)
            return {QCursor::pos(), false};
        const QPoint device(reply->root_x, reply->root_y);
        const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
        std::free(reply);
        return {toLogical(device), held};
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

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace

std::unique_ptr<PointerPort> createSystemPointer()
{
    return std::make_unique<X11Pointer>();
}
