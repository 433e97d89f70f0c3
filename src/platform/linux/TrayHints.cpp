// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/TrayHints.h"

#include "platform/linux/X11.h"

#include <QByteArray>
#include <QColor>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Normal, error, warning and success inks, red, green and blue each.
constexpr unsigned long kColorValues = 12;

class LinuxTrayHints : public TrayHints
{
public:
    std::optional<TrayColors> colors() const override
    {
        Display *display = X11::display();
        if (!display)
            return std::nullopt;
        return readTrayColors(display, DefaultScreen(display));
    }
};

} // namespace

std::optional<TrayColors> readTrayColors(Display *display, int screen)
{
    // Each screen's tray manager owns a selection numbered after that screen, so screen 0 asks for
    // "_NET_SYSTEM_TRAY_S0".
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const Window manager = XGetSelectionOwner(display, XInternAtom(display, selection, False));
    if (manager == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Asking for no more than twelve values bounds what a tray can make us read.
    const int status = XGetWindowProperty(
        display, manager, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), 0, kColorValues,
        False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
    std::optional<TrayColors> colors;
    // Success alone proves little: a missing property also returns it, with type None. A longer
    // property shows up as a nonzero remainder, and a shorter one as a smaller count.
    if (status == Success && type == XA_CARDINAL && format == 32 && count == kColorValues &&
        remaining == 0) {
        // Xlib hands 32-bit items over as longs.
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        const auto ink = [values](int first) {
            // A long may be 64 bits wide while a channel uses the low 16, hence the masks. ink(3)
            // takes values 3, 4 and 5, the error ink, and makes it fully opaque.
            return QColor(QRgba64::fromRgba64(values[first] & 0xffff, values[first + 1] & 0xffff,
                                              values[first + 2] & 0xffff, 0xffff));
        };
        colors = TrayColors{ink(0), ink(3), ink(6), ink(9)};
    }
    // Xlib may have allocated data even for a property refused above, so this runs on both paths,
    // after the colors are copied out.
    if (data)
        XFree(data);
    return colors;
}

std::unique_ptr<TrayHints> createSystemTrayHints()
{
    return std::make_unique<LinuxTrayHints>();
}
