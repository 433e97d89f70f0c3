// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

// What placement needs to know of one screen, in global coordinates (y grows downwards).
struct ScreenInfo
{
    QRectF frame;
    // The frame less what the desktop's panels reserve.
    QRectF visibleFrame;
    // Height of a camera notch at the top edge; 0 for a screen without one.
    double notchInset = 0;
    // Widths of the menu-bar areas left and right of a notch, when the screen reports them.
    std::optional<double> leftAreaWidth;
    std::optional<double> rightAreaWidth;

    bool operator==(const ScreenInfo &) const = default;
};

class ScreensPort : public QObject
{
    Q_OBJECT

public:
    virtual QList<ScreenInfo> screens() const = 0;
    // Index into screens() of the main screen, or -1 when there is none.
    virtual int mainScreenIndex() const = 0;

signals:
    // Emitted once per change of the screen configuration.
    void changed();
};

std::unique_ptr<ScreensPort> createSystemScreens();
