// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

typedef struct _XDisplay Display;

// Reads what an X server shows, through a connection of the test's own.
class ScreenReader
{
public:
    explicit ScreenReader(const QString &display);
    ~ScreenReader();
    bool isOpen() const { return m_display != nullptr; }

    QImage grab(const QRect &area) const;
    // Whether a compositing manager owns the screen.
    bool compositing() const;

private:
    Display *m_display = nullptr;
};

// Width of the run of pure black pixels through the middle of row `y` of `image`.
int blackRunWidth(const QImage &image, int y);
// Width from the first to the last pixel of row `y` that is not `background`; 0 when none is.
int widthApartFrom(const QImage &image, int y, QRgb background);
// The centres of the files tab's tiles in a grab of the panel: runs of their faint grey (white
// at 8 % on black), on the row that crosses the most of them.
QList<QPoint> tileCentres(const QImage &panel);
