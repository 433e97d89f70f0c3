// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ScreenReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Reads pixels from an X server's root window and measures shapes in the pictures. ScreenReader
// owns one connection from construction to destruction, and isOpen() tells whether it was made.
// The functions after it need no connection: they scan a QImage row by row.
ScreenReader::ScreenReader(const QString &display)
    : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
{
}

ScreenReader::~ScreenReader()
{
    if (m_display)
        XCloseDisplay(m_display);
}

QImage ScreenReader::grab(const QRect &area) const
{
    XImage *shot = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                             area.width(), area.height(), AllPlanes, ZPixmap);
    // The server refuses an area that reaches outside the screen.
    if (!shot)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            image.setPixel(x, y, XGetPixel(shot, x, y) & 0xffffff);
    XDestroyImage(shot);
    return image;
}

bool ScreenReader::compositing() const
{
    // By convention a compositing manager owns this selection, where S0 stands for screen 0.
    const Atom owner = XInternAtom(m_display, "_NET_WM_CM_S0", False);
    return XGetSelectionOwner(m_display, owner) != None;
}

int blackRunWidth(const QImage &image, int y)
{
    const int mid = image.width() / 2;
    // QImage::pixel() sets the alpha byte for RGB32, so black reads as 0xff000000 and needs the
    // mask.
    const auto black = [&](int x) { return (image.pixel(x, y) & 0xffffff) == 0; };
    if (!black(mid))
        return 0;
    int left = mid, right = mid;
    while (left > 0 && black(left - 1))
        --left;
    while (right < image.width() - 1 && black(right + 1))
        ++right;
    // Both ends belong to the run: 40 to 59 gives 20.
    return right - left + 1;
}

// Gaps count too: if only pixels 10 and 30 differ, the result is 21.
int widthApartFrom(const QImage &image, int y, QRgb background)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) & 0xffffff) != (background & 0xffffff)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

QList<QPoint> tileCentres(const QImage &panel)
{
    QList<QPoint> best;
    for (int y = 40; y < panel.height(); y += 2) {
        QList<QPoint> found;
        int start = -1;
        for (int x = 0; x <= panel.width(); ++x) {
            const QRgb p = x < panel.width() ? panel.pixel(x, y) : 0;
            const bool grey =
                qRed(p) >= 14 && qRed(p) <= 26 && qGreen(p) == qRed(p) && qBlue(p) == qRed(p);
            if (grey && start < 0)
                start = x;
            if (!grey && start >= 0) {
                // A run over 100 to 199 ends at x = 200: 100 wide, centre 150. Shorter runs are
                // dropped.
                if (x - start >= 90)
                    found.append(QPoint((start + x) / 2, y));
                start = -1;
            }
        }
        // On a tie the upper row stays.
        if (found.size() > best.size())
            best = found;
    }
    return best;
}
