// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the X server for itself: once told "grab" on its input it grabs the server, and every
// other client's next request that needs an answer waits until this program ends. Prints
// "connected" once it can be told, and "grabbed" once the grab holds.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    std::printf("connected\n");
    std::fflush(stdout);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin) || std::strncmp(line, "grab", 4) != 0)
        return 1;
    xcb_grab_server(connection);
    // An answered request: the grab is in force once it is back.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
