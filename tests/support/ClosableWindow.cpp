// SPDX-License-Identifier: GPL-3.0-or-later
// A program with one top-level window that closes when asked, standing for an application.
//   closable-window INSTANCE CLASS RECORD [--type=NAME] [--machine=HOST] [--no-delete]
// Its window has the WM_CLASS INSTANCE, CLASS and its process id. --type gives it the window
// type _NET_WM_WINDOW_TYPE_NAME, --machine another client machine than this one, and
// --no-delete leaves WM_DELETE_WINDOW out of its protocols. Prints "ready" once the window is
// mapped. When asked to close with WM_DELETE_WINDOW it writes "delete TIME" to the file RECORD
// and exits with 0; it exits with 3 when it loses the X server.
#include <xcb/xcb.h>

#include <poll.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

xcb_connection_t *connection;

xcb_atom_t intern(const std::string &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
                 uint32_t count, const void *data)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count,
                        data);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string instance = argv[1];
    const std::string windowClass = argv[2];
    const char *record = argv[3];
    std::string type;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string machine = host;
    bool deletable = true;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option.rfind("--type=", 0) == 0)
            type = option.substr(7);
        else if (option.rfind("--machine=", 0) == 0)
            machine = option.substr(10);
        else if (option == "--no-delete")
            deletable = false;
        else
            return 2;
    }

    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 3;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 200, 150,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const std::string classes = instance + '\0' + windowClass + '\0';
    setProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(classes.size()),
                classes.data());
    setProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(windowClass.size()),
                windowClass.data());
    setProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, uint32_t(machine.size()),
                machine.data());
    const uint32_t pid = uint32_t(getpid());
    setProperty(window, intern("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_atom_t protocols = intern("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern("WM_DELETE_WINDOW");
    if (deletable)
        setProperty(window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    if (!type.empty()) {
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (const char c : type)
            name += char(std::toupper(static_cast<unsigned char>(c)));
        const xcb_atom_t typeAtom = intern(name);
        setProperty(window, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &typeAtom);
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    // A window manager that is still starting up may pass over the first request to map.
    for (bool mapped = false; !mapped;) {
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, 500);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            mapped = mapped || (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 3;
        if (!mapped) {
            xcb_map_window(connection, window);
            xcb_flush(connection);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == protocols && message->format == 32 &&
                message->data.data32[0] == deleteWindow) {
                FILE *file = std::fopen(record, "w");
                if (!file)
                    return 4;
                std::fprintf(file, "delete %u\n", unsigned(message->data.data32[1]));
                std::fclose(file);
                xcb_disconnect(connection);
                return 0;
            }
        }
        std::free(event);
    }
    return 3;
}
