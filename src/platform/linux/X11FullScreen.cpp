// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/X11FullScreen.h"

#include "platform/linux/X11.h"

#include <QGuiApplication>
#include <QRect>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Bounds on what the server is asked for, in 32-bit units: one window, and far more states
// than the window manager hints define.
constexpr uint32_t maxActiveLongs = 1;
constexpr uint32_t maxStateLongs = 64;

// Indexes both atomNames and Server::atoms, so a new entry goes at the same place in the list of
// names, before AtomCount.
enum AtomIndex
{
    NetActiveWindow,
    NetWmState,
    NetWmStateFullscreen,
    AtomCount
};

const char *const atomNames[AtomCount] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
};

using X11::Reply;

// The 32-bit values of a property of the type asked for; anything else reads as none.
std::vector<uint32_t> longs(const xcb_get_property_reply_t *reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const int length = xcb_get_property_value_length(reply);
    if (length <= 0 || length % 4 != 0)
        return {};
    std::vector<uint32_t> values(size_t(length) / 4);
    std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * 4);
    return values;
}

} // namespace

// Follows the active window without blocking once it is constructed. Each request is noted in
// `questions`, takeAnswers() picks up the replies, and handle() turns events into new requests. An
// answer naming another active window leads through follow() to questions about that window's
// state and place.
struct X11FullScreen::Server
{
    enum class Asked
    {
        active,
        state,
        geometry,
        position
    };
    // The sequence number finds the reply; the window tells later whether that reply still
    // concerns the active window.
    struct Question
    {
        Asked what;
        unsigned int sequence;
        xcb_window_t window;
    };

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t atoms[AtomCount] = {};
    std::unique_ptr<QSocketNotifier> notifier;
    // Asked and not yet answered, in the order the server answers.
    std::deque<Question> questions;

    // What is known of the active window, in the server's pixels.
    xcb_window_t active = XCB_NONE;
    bool fullScreen = false;
    // Empty until the geometry answer comes, and again when that request failed;
    // activeWindowFullScreen() takes empty as a place not known.
    QSize size;
    QPoint position;

    explicit Server(const QByteArray &displayName)
    {
        const X11::Connection made = X11::connect(displayName.constData());
        connection = made.connection;
        // Returning before `root` is set keeps usable() false when an atom is missing, although
        // the connection itself may work.
        if (!connection || made.root == XCB_NONE ||
            !X11::internAtoms(connection, atomNames, AtomCount, atoms))
            return;
        root = made.root;
        // Masks are kept per client: this connection's take nothing from Qt's.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
        // Asked after the events are selected, so that a change in between arrives as an event and
        // is not missed.
        askActive();
    }

    ~Server()
    {
        // The notifier watches the descriptor that xcb_disconnect() closes, so it has to go first.
        notifier.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    bool usable() const
    {
        return connection && root != XCB_NONE && !xcb_connection_has_error(connection);
    }

    // Call in the order the requests are sent: takeAnswers() looks only at the front of the queue.
    void ask(Asked what, unsigned int sequence, xcb_window_t window)
    {
        questions.push_back({what, sequence, window});
    }

    void askActive()
    {
        ask(Asked::active,
            xcb_get_property(connection, 0, root, atoms[NetActiveWindow], XCB_ATOM_WINDOW, 0,
                             maxActiveLongs)
                .sequence,
            root);
        xcb_flush(connection);
    }

    void askState(xcb_window_t window)
    {
        ask(Asked::state,
            xcb_get_property(connection, 0, window, atoms[NetWmState], XCB_ATOM_ATOM, 0,
                             maxStateLongs)
                .sequence,
            window);
        // Moves and resizes are not followed while the window is not full screen, so its place is
        // asked anew with each change of state.
        askPlace(window);
    }

    void askPlace(xcb_window_t window)
    {
        ask(Asked::geometry, xcb_get_geometry(connection, window).sequence, window);
        // Geometry gives a position relative to the parent, which may be a window manager's frame.
        // Translating the window's own corner (0, 0) gives it relative to the root.
        ask(Asked::position, xcb_translate_coordinates(connection, window, root, 0, 0).sequence,
            window);
        xcb_flush(connection);
    }

    // Follows the new active window's state and place, and no longer the last one's.
    void follow(xcb_window_t window)
    {
        // The same window may be announced again; what is known of it is then kept.
        if (window == active)
            return;
        uint32_t none = 0;
        uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // A window that has gone meanwhile is an error this connection ignores.
        if (active != XCB_NONE)
            xcb_change_window_attributes(connection, active, XCB_CW_EVENT_MASK, &none);
        // Cleared at once, so that the last window's values are never taken for the new one's.
        // Until its state is answered, the new window counts as not full screen.
        active = window;
        fullScreen = false;
        size = {};
        position = {};
        if (window != XCB_NONE) {
            xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
            askState(window);
        }
        xcb_flush(connection);
    }

    // True when what is known of the active window changed.
    bool handle(xcb_generic_event_t *event)
    {
        // The top bit marks events that another client sent, and is masked off so that they count
        // as well. Errors have type 0 and end in the default case.
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *notice = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (notice->window == root && notice->atom == atoms[NetActiveWindow])
                askActive();
            else if (notice->window == active && notice->atom == atoms[NetWmState])
                askState(active);
            // Only a question went out here; takeAnswers() reports the change, if there is one,
            // once the reply is in.
            return false;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *notice = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (notice->window == active && fullScreen)
                askPlace(active);
            return false;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *notice = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            if (notice->window != active)
                return false;
            // Answers still due for this window become stale by this. The old size and position
            // may stay, since they are not read without an active window and follow() clears them
            // for the next.
            active = XCB_NONE;
            const bool was = fullScreen;
            fullScreen = false;
            return was;
        }
        default:
            return false;
        }
    }

    // Takes the answers that have come, in order; true when what is known changed. `took`
    // tells whether there was any.
    bool takeAnswers(bool &took)
    {
        bool changed = false;
        while (!questions.empty()) {
            const Question question = questions.front();
            void *answer = nullptr;
            xcb_generic_error_t *error = nullptr;
            // Zero means the reply is still on its way. Later questions are answered after this
            // one, so there is no use in trying them.
            if (!xcb_poll_for_reply(connection, question.sequence, &answer, &error))
                return changed;
            questions.pop_front();
            took = true;
            std::free(error);
            // Owns the reply from here on, so that the `continue` below frees it too. After a
            // failed request it is null, which the cases read as no window, no states or an
            // unknown place.
            Reply<void> reply(answer);
            // An answer about a window that is no longer the active one is stale.
            if (question.what != Asked::active && question.window != active)
                continue;
            switch (question.what) {
            case Asked::active: {
                const auto values =
                    longs(static_cast<xcb_get_property_reply_t *>(answer), XCB_ATOM_WINDOW);
                const xcb_window_t window = values.empty() ? XCB_NONE : values.front();
                const bool was = fullScreen;
                follow(window);
                // follow() can only clear the flag, so this reports leaving a full-screen window.
                // Whether the new window is full screen is reported by its own state answer.
                changed = changed || was != fullScreen;
                break;
            }
            case Asked::state: {
                const auto values =
                    longs(static_cast<xcb_get_property_reply_t *>(answer), XCB_ATOM_ATOM);
                const bool full = std::find(values.begin(), values.end(),
                                            atoms[NetWmStateFullscreen]) != values.end();
                changed = changed || full != fullScreen;
                fullScreen = full;
                break;
            }
            case Asked::geometry: {
                const auto *geometry = static_cast<xcb_get_geometry_reply_t *>(answer);
                const QSize next = geometry ? QSize(geometry->width, geometry->height) : QSize();
                changed = changed || next != size;
                size = next;
                break;
            }
            case Asked::position: {
                const auto *at = static_cast<xcb_translate_coordinates_reply_t *>(answer);
                const QPoint next = at ? QPoint(at->dst_x, at->dst_y) : QPoint();
                changed = changed || next != position;
                position = next;
                break;
            }
            }
        }
        return changed;
    }
};

// The server's constructor has already sent the first question, and its answer wakes the notifier.
// Without a usable server there is no notifier, so changed() is never emitted.
X11FullScreen::X11FullScreen(const QByteArray &displayName)
    : m_server(std::make_unique<Server>(displayName))
{
    if (!m_server->usable())
        return;
    m_server->notifier = std::make_unique<QSocketNotifier>(
        xcb_get_file_descriptor(m_server->connection), QSocketNotifier::Read);
    connect(m_server->notifier.get(), &QSocketNotifier::activated, this,
            &X11FullScreen::readServer);
}

X11FullScreen::~X11FullScreen() = default;

bool X11FullScreen::canTell() const
{
    return m_server->usable();
}

bool X11FullScreen::activeWindowFullScreen(const QRectF &screen) const
{
    if (!m_server->usable() || m_server->active == XCB_NONE || !m_server->fullScreen)
        return false;
    // A window whose place is not known yet counts as on the notch's screen; one that is known
    // counts where its middle is.
    if (m_server->size.isEmpty())
        return true;
    // Brings the server's pixels to the units of `screen`. At a ratio of 2, a window of 3840 x
    // 2160 at (3840, 0) becomes 1920 x 1080 at (1920, 0), with its middle at (2880, 540).
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QRectF place(QPointF(m_server->position) / scale, QSizeF(m_server->size) / scale);
    return screen.contains(place.center());
}

// Takes all that has come before it emits changed(), so that a burst of events gives at most one
// signal per call.
void X11FullScreen::readServer()
{
    bool different = false;
    // Polling for replies can also read events into xcb's own queue, where the notifier cannot see
    // them. So both are tried again until a turn finds neither.
    for (;;) {
        bool progress = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_server->connection)) {
            // The call stands before the `||` so that it runs even when a change was already
            // found; the same holds for takeAnswers() below.
            different = m_server->handle(event) || different;
            std::free(event);
            progress = true;
        }
        different = m_server->takeAnswers(progress) || different;
        if (!progress)
            break;
    }
    if (xcb_connection_has_error(m_server->connection)) {
        // The server is gone; so is Fenlo's display, shortly.
        m_server->notifier.reset();
        // Losing the server is a change only when a full-screen window was known until now.
        different = different || m_server->fullScreen;
        m_server->fullScreen = false;
    }
    if (different)
        emit changed();
}
