// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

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

// Pixels of `colour`'s hue, each channel within `tolerance`.
inline int pixelsNear(const QImage &image, QRect area, QRgb colour, int tolerance = 40)
{
    int count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                     std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    return count;
}

// The centre of the pixels near `colour` in `area`; (-1, -1) when there are none.
inline QPoint centreOf(const QImage &image, QRect area, QRgb colour, int tolerance = 40)
{
    qint64 sumX = 0, sumY = 0, count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    return count ? QPoint(int(sumX / count), int(sumY / count)) : QPoint(-1, -1);
}

// One line of light text on a dark ground in `area`, read by tesseract: made dark on light and
// four times as large, which it reads far better. Empty when it reads nothing.
inline QString recognisedLine(const QImage &image, QRect area)
{
    QImage line = image.copy(area & image.rect()).convertToFormat(QImage::Format_Grayscale8);
    line.invertPixels();
    line = line.scaled(line.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.png"));
    if (!line.save(path))
        return {};
    QProcess tesseract;
    tesseract.setStandardErrorFile(QProcess::nullDevice());
    tesseract.start(QStringLiteral("tesseract"),
                    {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7")});
    if (!tesseract.waitForFinished(20000))
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput()).trimmed();
}
