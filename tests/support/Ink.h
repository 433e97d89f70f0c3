// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <algorithm>

// Reading text back from a picture of it: enough to tell markup that took effect from tags
// drawn as the characters they are.

// Pixels of strong red, which a <font color="red"> that took effect draws.
inline int redPixels(const QImage &image, QRect area)
{
    int count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 150 && qRed(p) - qGreen(p) > 100 && qRed(p) - qBlue(p) > 100;
        }
    return count;
}

// One run of rows holding ink, and how far the ink spreads across them.
struct InkBand
{
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int width() const { return right - left + 1; }
};

// The bands of rows holding a pixel brighter than `minGray`, top to bottom: lines of text.
inline QList<InkBand> inkBands(const QImage &image, QRect area, int minGray)
{
    QList<InkBand> bands;
    bool inBand = false;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > minGray) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand)
            bands.append({y, y, left, right});
        InkBand &band = bands.last();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
        inBand = true;
    }
    return bands;
}
