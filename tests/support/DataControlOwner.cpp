// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a text and any marker types on a Wayland seat's clipboard through the clipboard
// manager protocol, which needs no focus, and says which types it is asked for:
// data-control-owner [--exit-after MS] (TEXT | --bytes N | --silent) [TYPE=VALUE ...].
// --exit-after MS ends it MS milliseconds after it owns the clipboard, as a program that copies
// and exits at once, taking its content with it.
// --bytes N offers N bytes of text; --silent offers a text and never writes it, like an
// application that hangs right after copying. Prints "ready" once it owns the clipboard and
// "asked TYPE" for every request; runs until it is ended or another copy replaces it.
#include "wayland-data-control-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

zwlr_data_control_manager_v1 *manager = nullptr;
wl_seat *seat = nullptr;
std::map<std::string, std::string> offered;
std::vector<int> heldOpen;
bool silent = false;
bool cancelled = false;

const char *const textTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

void onGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

void onSend(void *, zwlr_data_control_source_v1 *, const char *type, int32_t fd)
{
    std::printf("asked %s\n", type);
    std::fflush(stdout);
    if (silent) {
        heldOpen.push_back(fd);
        return;
    }
    const auto value = offered.find(type);
    if (value != offered.end()) {
        const std::string &bytes = value->second;
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (put <= 0)
                break;
            written += size_t(put);
        }
    }
    ::close(fd);
}

void onCancelled(void *, zwlr_data_control_source_v1 *)
{
    cancelled = true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // A reader that gives up closes its end early.
    std::signal(SIGPIPE, SIG_IGN);
    int next = 1;
    int exitAfterMs = -1;
    if (std::string(argv[next]) == "--exit-after" && next + 2 < argc) {
        exitAfterMs = std::stoi(argv[next + 1]);
        next += 2;
    }
    std::string text = argv[next++];
    if (text == "--bytes" && next < argc) {
        text = std::string(std::stoul(argv[next++]), 'x');
    } else if (text == "--silent") {
        silent = true;
        text = "never written";
    }
    for (const char *type : textTypes)
        offered[type] = text;
    for (; next < argc; ++next) {
        const std::string marker = argv[next];
        const size_t equals = marker.find('=');
        offered[marker.substr(0, equals)] =
            equals == std::string::npos ? std::string() : marker.substr(equals + 1);
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("no Wayland display\n", stderr);
        return 1;
    }
    static const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fputs("the compositor offers no clipboard manager protocol\n", stderr);
        return 1;
    }
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {onSend, onCancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (const auto &[type, value] : offered)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_v1 *device = zwlr_data_control_manager_v1_get_data_control(manager, seat);
    zwlr_data_control_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitAfterMs);
    while (!cancelled) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        int timeout = -1;
        if (exitAfterMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        const int ready = ::poll(&fd, 1, timeout);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready == 0)
                break;
            continue;
        }
        if (wl_display_read_events(display) != 0 || wl_display_dispatch_pending(display) < 0)
            break;
    }
    return 0;
}
