// SPDX-License-Identifier: GPL-3.0-or-later
// A tray manager of the test's own on a virtual X server: the inks it names are read back,
// and anything but the twelve channels the property should hold is no hint at all.
#include "platform/linux/TrayHints.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

// Plays the tray manager on a virtual X server through plain Xlib calls and checks what
// readTrayColors returns at each stage: no owner of the tray selection, an owner without the
// property, malformed properties, a good one, and an owner that is gone. The stages build on one
// window and one property, so their order matters. A Property holds one malformed variant.
struct Property
{
    const char *what;
    Atom type;
    int format;
    // Xlib takes 32-bit items as an array of C long, even where long is 64 bits wide.
    std::vector<long> values;
};

std::vector<long> channels(std::initializer_list<long> values)
{
    return std::vector<long>(values);
}

} // namespace

TEST(TrayHintsTest, ReadsTheInksTheTrayManagerNames)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.isRunning());
    Display *display = XOpenDisplay(server.display().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);

    EXPECT_EQ(readTrayColors(display, screen), std::nullopt) << "no tray manager";

    // Never mapped; it exists to own the selection and carry the property.
    const Window manager =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False), manager,
                       CurrentTime);
    EXPECT_EQ(readTrayColors(display, screen), std::nullopt) << "a tray that names no inks";

    const Atom colors = XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
    // Four inks of red, green and blue, in the order normal, error, warning, success. Each channel
    // is 16 bits wide and repeats its byte, so 0x2e2e reads back as 0x2e.
    const std::vector<long> dark =
        channels({0x2e2e, 0x3434, 0x3636, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606});
    const Property bad[] = {
        {"eleven values", XA_CARDINAL, 32, std::vector<long>(dark.begin(), dark.end() - 1)},
        {"thirteen values", XA_CARDINAL, 32,
         [&] {
             std::vector<long> more = dark;
             more.push_back(0);
             return more;
         }()},
        {"no values", XA_CARDINAL, 32, {}},
        {"atoms instead of numbers", XA_ATOM, 32, dark},
        {"16-bit items", XA_CARDINAL, 16, dark},
    };
    for (const Property &property : bad) {
        // Items of format 16 must be passed as shorts. Values such as 0xf5f5 turn negative here
        // but keep their bits.
        std::vector<short> shorts(property.values.begin(), property.values.end());
        const auto *data = property.format == 16
                               ? reinterpret_cast<const unsigned char *>(shorts.data())
                               : reinterpret_cast<const unsigned char *>(property.values.data());
        // Replaces the previous case's value; the last argument counts items, not bytes.
        XChangeProperty(display, manager, colors, property.type, property.format, PropModeReplace,
                        data, int(property.values.size()));
        XSync(display, False);
        EXPECT_EQ(readTrayColors(display, screen), std::nullopt) << property.what;
    }

    // Each channel is 16 bits; anything above them is not colour.
    std::vector<long> marked = dark;
    // The first channel becomes 0x12e2e and must still read as 0x2e.
    marked[0] |= 0x10000;
    XChangeProperty(display, manager, colors, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(marked.data()), int(marked.size()));
    XSync(display, False);
    const std::optional<TrayColors> read = readTrayColors(display, screen);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->normal, QColor(0x2e, 0x34, 0x36));
    EXPECT_EQ(read->error, QColor(0xcc, 0, 0));
    EXPECT_EQ(read->warning, QColor(0xf5, 0x79, 0));
    EXPECT_EQ(read->success, QColor(0x4e, 0x9a, 0x06));

    // The server drops a selection when its owner window is destroyed, so no manager is found
    // afterwards.
    XDestroyWindow(display, manager);
    XSync(display, False);
    EXPECT_EQ(readTrayColors(display, screen), std::nullopt) << "the tray went away";
    XCloseDisplay(display);
}
