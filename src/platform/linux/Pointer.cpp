// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Pointer.h"

#include "platform/linux/SurfacePointer.h"
#include "platform/linux/X11.h"
#include "platform/linux/X11Panel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Tells of the pointer's next motion or press anywhere on the screen, on a connection of its
// own that hears XInput's raw events, which arrive whatever window has the pointer and whatever
// grabs it (a drag from another program does). Once told, it stops listening, so that a
// moving pointer wakes nobody until asked again. Servers older than XInput 2.2 are not asked:
// they leave raw events out while a grab is under way.
class RawPointerEvents : public QObject
{
public:
    explicit RawPointerEvents(const char *displayName)
    {
        const X11::Connection made = X11::connect(displayName);
        m_connection = made.connection;
        m_root = made.root;
        const xcb_query_extension_reply_t *extension =
            m_connection ? xcb_get_extension_data(m_connection, &xcb_input_id) : nullptr;
        if (m_root == XCB_NONE || !extension || !extension->present) {
            close();
            return;
        }
        xcb_input_xi_query_version_reply_t *version = xcb_input_xi_query_version_reply(
            m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr);
        const bool recent =
            version && (version->major_version > 2 ||
                        (version->major_version == 2 && version->minor_version >= 2));
        std::free(version);
        if (!recent) {
            close();
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &RawPointerEvents::heard);
    }

    ~RawPointerEvents() override { close(); }

    bool isAvailable() const { return m_notifier != nullptr; }

    // Listens, then asks where the pointer is on the same connection, so that the server has
    // taken the selection first: a motion after the answer is heard, one before it shows in it.
    // Empty when the answer cannot be had, or an event came with it (the pointer moves).
    std::optional<std::pair<QPoint, bool>> arm(std::function<void()> arrived)
    {
        m_arrived = std::move(arrived);
        select(true);
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        bool heard = false;
        // Events read along with the answer wait in the connection, where the notifier does not
        // see them.
        while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            heard = true;
            std::free(event);
        }
        std::optional<std::pair<QPoint, bool>> where;
        if (reply && !heard)
            where = {
                {QPoint(reply->root_x, reply->root_y), (reply->mask & XCB_BUTTON_MASK_1) != 0}};
        std::free(reply);
        return where;
    }

    void disarm()
    {
        m_arrived = nullptr;
        select(false);
    }

private:
    void select(bool on)
    {
        if (!m_connection || on == m_selected)
            return;
        m_selected = on;
        struct
        {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } events{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                 on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION |
                               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE)
                    : 0u};
        xcb_input_xi_select_events(m_connection, m_root, 1, &events.head);
        xcb_flush(m_connection);
    }

    void heard()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
        if (xcb_connection_has_error(m_connection)) {
            m_notifier->setEnabled(false);
            return;
        }
        if (!m_arrived)
            return;
        const std::function<void()> arrived = std::move(m_arrived);
        disarm();
        arrived();
    }

    void close()
    {
        m_notifier.reset();
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_arrived;
    bool m_selected = false;
};

// One query of the X server answers both the position and the buttons. It goes over a
// connection of its own: on Qt's, every reply would travel through Qt's event reader thread,
// which doubles the wake-ups of a heartbeat that runs ten times a second for good. The query
// is sent through xcb: Xlib would first wait for the socket to be writable, one more system
// call on every tick.
class X11Pointer : public PointerPort
{
public:
    explicit X11Pointer(std::shared_ptr<SurfacePointer> panel) : m_panel(std::move(panel))
    {
        Display *shared = X11::display();
        if (!shared)
            return;
        const X11::Connection made = X11::connect(DisplayString(shared));
        m_connection = made.connection;
        m_root = made.root;
    }

    ~X11Pointer() override
    {
        cancelWake();
        m_alive.reset();
        m_events.reset();
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // The area changes as the panel opens, closes or comes back: what the pointer did meanwhile
    // is asked afresh rather than read from the last question.
    void watch(const QRectF &, bool) override { forgetQuestion(); }

    // Raw events tell of a hand's every motion; the panel's own window also tells of the
    // pointer coming onto the notch, which covers pointers moved by programs (XTest may make no
    // raw events) and drags, which arrive over the panel as drag events.
    bool wakeOnArrival(std::function<void()> arrived) override
    {
        if (!m_events && m_connection)
            m_events = std::make_unique<RawPointerEvents>(DisplayString(X11::display()));
        if (!m_events || !m_events->isAvailable())
            return false;
        // The next reading, on waking, asks afresh.
        forgetQuestion();
        auto once = std::make_shared<std::function<void()>>(std::move(arrived));
        const std::weak_ptr<bool> alive = m_alive;
        const auto arrive = [this, alive, once] {
            if (alive.expired() || !*once)
                return;
            const std::function<void()> arrived = std::exchange(*once, nullptr);
            cancelWake();
            arrived();
        };
        if (m_panel)
            m_panel->onArrival(arrive);
        // The readings come a tick late: the pointer may have moved since the last one. Resting
        // is right only where it still is now, with the raw events already listened to.
        const auto now = m_events->arm(arrive);
        if (!now || !m_last || now->first != m_last->first || now->second != m_last->second) {
            cancelWake();
            return false;
        }
        return true;
    }

    void cancelWake() override
    {
        if (m_events)
            m_events->disarm();
        if (m_panel)
            m_panel->onArrival(nullptr);
    }

    // Each reading is the answer to the question the reading before asked, which has long
    // arrived: the heartbeat wakes once a tick, for its timer, and never again to wait for the
    // server. The pointer is thus seen a tick late, except at the first reading after a rest.
    PointerReading read() const override
    {
        if (!m_root)
            return {QCursor::pos(), false};
        const xcb_query_pointer_cookie_t asked =
            m_asked ? *m_asked : xcb_query_pointer(m_connection, m_root);
        xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(m_connection, asked, nullptr);
        m_asked = xcb_query_pointer(m_connection, m_root);
        xcb_flush(m_connection);
        if (!reply)
            return {QCursor::pos(), false};
        const QPoint device(reply->root_x, reply->root_y);
        const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
        std::free(reply);
        m_last = {device, held};
        return {toLogical(device), held};
    }

private:
    void forgetQuestion() const
    {
        if (m_asked)
            xcb_discard_reply(m_connection, m_asked->sequence);
        m_asked.reset();
    }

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
    // The question the last reading asked, for the next one to read.
    mutable std::optional<xcb_query_pointer_cookie_t> m_asked;
    // What the last reading gave, in the server's pixels.
    mutable std::optional<std::pair<QPoint, bool>> m_last;
    // Gone with the port, for the arrival told later by the panel's window.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<SurfacePointer> m_panel;
    // Opened when the heartbeat first rests.
    std::unique_ptr<RawPointerEvents> m_events;
};

} // namespace

std::unique_ptr<PointerPort> createX11Pointer(std::shared_ptr<SurfacePointer> panel)
{
    return std::make_unique<X11Pointer>(std::move(panel));
}
