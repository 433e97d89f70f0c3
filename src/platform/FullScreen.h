// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QRectF>

#include <memory>

// Whether the window the user works in fills a screen: a video, a game or a slide show,
// which the notch then keeps out of.
class FullScreenPort : public QObject
{
    Q_OBJECT

public:
    // Whether this desktop tells at all; fixed for the port's life. Where it does not, no
    // window ever counts as full screen.
    virtual bool canTell() const { return false; }
    // Whether the active window is full screen on the screen whose frame (global coordinates)
    // is `screen`. Where the desktop does not say which screen a window is on, the active
    // window counts as on every screen.
    virtual bool activeWindowFullScreen(const QRectF &screen) const
    {
        Q_UNUSED(screen);
        return false;
    }

signals:
    // The active window changed, or the one active went into or out of full screen.
    void changed();
};
