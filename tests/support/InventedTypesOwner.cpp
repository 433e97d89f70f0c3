// SPDX-License-Identifier: GPL-3.0-or-later
// Copies a text offered under COUNT type names of its own invention, each BYTES long and new to
// the X server, and the short type "x-short-marker": invented-types-owner TEXT COUNT BYTES.
// The names are made before it takes the clipboard, so that it answers at once. Prints "ready"
// once it owns the clipboard; runs until it is ended.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Interns all type names over one X connection, claims CLIPBOARD, then serves selection requests
// until the connection ends. The connection is shared with intern(), so it must be open before the
// first name is interned. The invented names appear in the TARGETS list but carry no data: asking
// for one is refused, while UTF8_STRING and the marker are answered.
xcb_connection_t *connection = nullptr;

// Waits for the server's reply on each call and creates the atom if it does not exist. XCB_NONE
// stands for a failed request. The length travels in 16 bits, so a name can have at most 65535
// bytes.
xcb_atom_t intern(const std::string &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string text = argv[1];
    const int count = std::atoi(argv[2]);
    const size_t bytes = size_t(std::atol(argv[3]));

    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // The window is never mapped; it exists because a selection must be owned by a window.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = intern("CLIPBOARD");
    const xcb_atom_t targets = intern("TARGETS");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    const xcb_atom_t marker = intern("x-short-marker");
    std::vector<xcb_atom_t> offered = {targets, utf8, marker};
    for (int i = 0; i < count; ++i) {
        // The process id keeps the names of separate runs apart, and the index those within a run.
        // With pid 4242, index 0 and BYTES 30, the 18 characters of "x-invented-4242-0-" are
        // padded with 12 of "n". A BYTES below 18 leaves the name whole, so the index is never cut
        // off.
        std::string name = "x-invented-" + std::to_string(getpid()) + "-" + std::to_string(i) + "-";
        name.resize(std::max(bytes, name.size()), 'n');
        offered.push_back(intern(name));
    }

    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    // Reading the owner back also sends the buffered claim and proves it took effect before
    // "ready" is printed.
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    if (!owner || owner->owner != window)
        return 1;
    std::free(owner);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_atom_t property = request->property;
            // The lengths count items of the given format: atoms for the 32-bit list, bytes for
            // the text.
            if (request->target == targets)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.data());
            else if (request->target == utf8)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    utf8, 8, uint32_t(text.size()), text.data());
            else if (request->target == marker)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    marker, 8, 1, "1");
            else
                property = XCB_NONE;
            // The requestor waits for this event whether or not data was written; a property of
            // XCB_NONE tells it the conversion was refused.
            xcb_selection_notify_event_t notify = {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            // Without the flush the reply could sit in the buffer while the loop blocks for the
            // next event.
            xcb_flush(connection);
        }
        std::free(event);
    }
    return 0;
}
