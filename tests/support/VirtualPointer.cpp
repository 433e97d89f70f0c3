// SPDX-License-Identifier: GPL-3.0-or-later
// Gives a headless compositor's seat a pointer device, so that its clients get pointer events
// while the test moves and clicks the seat's cursor; prints "ready" once the device exists and
// stays until it is stopped: virtual-pointer WIDTH HEIGHT, the layout's size in logical pixels.
//
// It also moves and presses the pointer itself, as a mouse would, for what the compositor's
// own cursor commands do not do: with a button held, sway sends a warped cursor's motion to no
// client, so no program ever sees a drag begin. One command a line on its input, each answered
// with "ok" once the compositor has taken it:
//   move X Y     to a point in logical pixels
//   press        the primary button goes down where the pointer is
//   release      and up again
#include "wayland-virtual-pointer-client-protocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

zwlr_virtual_pointer_manager_v1 *manager = nullptr;

void onGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

uint32_t now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs one command; false when it is not one.
bool perform(zwlr_virtual_pointer_v1 *pointer, const std::string &line, uint32_t width,
             uint32_t height)
{
    unsigned x = 0, y = 0;
    if (std::sscanf(line.c_str(), "move %u %u", &x, &y) == 2 && x < width && y < height)
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
    else if (line == "press" || line == "release")
        zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT,
                                       line == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                       : WL_POINTER_BUTTON_STATE_RELEASED);
    else
        return false;
    // Clients take the events of a frame as one change.
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t width = argc > 2 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 0;
    const uint32_t height = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 0;
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("no Wayland display\n", stderr);
        return 1;
    }
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fputs("the compositor offers no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);

    std::string pending;
    bool input = true;
    while (true) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (wl_display_dispatch(display) < 0)
                return 0;
        }
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        if (count <= 0) {
            // No more commands; the device stays until the helper is stopped.
            input = false;
            continue;
        }
        pending.append(buffer, size_t(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const bool done = perform(pointer, line, width, height);
            wl_display_roundtrip(display);
            std::puts(done ? "ok" : "unknown command");
            std::fflush(stdout);
        }
    }
}
