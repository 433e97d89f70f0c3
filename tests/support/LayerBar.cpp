// SPDX-License-Identifier: GPL-3.0-or-later
// A bar along the top of a layer-shell compositor's output, as a desktop's panel would be: on
// the top layer, the output's full width, keeping its height for itself (exclusive zone), in
// one colour. Prints "ready" once it is drawn and stays until it is stopped:
//   layer-bar HEIGHT RRGGBB
#include "wayland-layer-shell-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// Connects to the compositor, binds the three globals it needs, and asks for a layer surface
// without drawing anything yet. The compositor answers with a configure event, and onConfigure()
// then fills a shared-memory buffer of the given size and commits it. The Wayland callbacks and
// main() share their state through these variables. Events are handled only while main()
// dispatches, so the roundtrip must come before the globals are checked.
wl_compositor *compositor = nullptr;
wl_shm *shm = nullptr;
zwlr_layer_shell_v1 *layerShell = nullptr;
wl_surface *surface = nullptr;
uint32_t colour = 0;
bool drawn = false;

// Runs once for each global the compositor announces and binds the needed ones at version 1;
// others are ignored.
void onGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = static_cast<wl_compositor *>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        layerShell = static_cast<zwlr_layer_shell_v1 *>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}

// Withdrawn globals are ignored, but the listener still needs a function in this slot.
void onGlobalRemove(void *, wl_registry *, uint32_t) {}

// Returns a buffer of one solid colour, or null when the memory cannot be made or mapped.
wl_buffer *filledBuffer(uint32_t width, uint32_t height)
{
    // Four bytes per pixel: 1920x30 gives a stride of 7680 and a size of 230400 bytes.
    const size_t stride = size_t(width) * 4, size = stride * height;
    const int fd = memfd_create("layer-bar", 0);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
        return nullptr;
    void *pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    for (size_t i = 0; i < size / 4; ++i)
        static_cast<uint32_t *>(pixels)[i] = 0xff000000u | colour;
    munmap(pixels, size);
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(size));
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(width), int32_t(height),
                                                  int32_t(stride), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so both the pool and the local descriptor can go.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void onConfigure(void *, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                 uint32_t height)
{
    // The acknowledgement must precede the commit that answers this configure. A zero size is
    // acknowledged but not drawn, which leaves main() waiting.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (width == 0 || height == 0)
        return;
    wl_buffer *buffer = filledBuffer(width, height);
    if (!buffer)
        std::exit(1);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, int32_t(width), int32_t(height));
    wl_surface_commit(surface);
    drawn = true;
}

// The compositor has withdrawn the surface, for instance because its output went away, so this
// counts as a normal end.
void onClosed(void *, zwlr_layer_surface_v1 *)
{
    std::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: layer-bar HEIGHT RRGGBB\n", stderr);
        return 2;
    }
    const int height = std::atoi(argv[1]);
    // Masking keeps the low 24 bits, so "ff336699" becomes 336699.
    colour = uint32_t(std::strtoul(argv[2], nullptr, 16)) & 0xffffffu;
    wl_display *display = wl_display_connect(nullptr);
    if (!display || height <= 0) {
        std::fputs("layer-bar: no compositor\n", stderr);
        return 1;
    }
    static const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    // Returns once the announced globals have passed through onGlobal().
    wl_display_roundtrip(display);
    if (!compositor || !shm || !layerShell) {
        std::fputs("layer-bar: the compositor offers no layer-shell\n", stderr);
        return 1;
    }
    surface = wl_compositor_create_surface(compositor);
    // The null output leaves the choice of screen to the compositor.
    zwlr_layer_surface_v1 *layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "layer-bar");
    static const zwlr_layer_surface_v1_listener layerListener = {onConfigure, onClosed};
    zwlr_layer_surface_v1_add_listener(layer, &layerListener, nullptr);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // A width of 0 asks the compositor to choose it, which is allowed only because the surface is
    // anchored to both left and right.
    zwlr_layer_surface_v1_set_size(layer, 0, uint32_t(height));
    zwlr_layer_surface_v1_set_exclusive_zone(layer, height);
    // This first commit must carry no buffer: it requests the configure event that onConfigure()
    // answers by drawing.
    wl_surface_commit(surface);
    while (!drawn)
        if (wl_display_dispatch(display) < 0)
            return 1;
    // Makes sure the compositor has processed the drawn commit before "ready" is printed.
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    // Later configure events are still answered here, so the bar is redrawn if its size changes. A
    // lost connection ends the loop.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
