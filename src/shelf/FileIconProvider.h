// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQuickImageProvider>

namespace FileIcons {

// Where the desktop names no icon theme (or only hicolor, which draws no file types), the
// Adwaita theme that Fenlo's setup installs stands in, so that tiles are never blank.
void useInstalledThemeIfNone();
bool hasIcon(const QString &name);
// The image source of a theme icon in the views.
QString source(const QString &iconName);

} // namespace FileIcons

// Draws theme icons by name for the views, at a bounded size; a name that is an absolute path
// is a picture file of its own, such as an application's icon.
class FileIconProvider : public QQuickImageProvider
{
public:
    static constexpr auto id = "fileicon";
    static constexpr int minSide = 16;
    static constexpr int maxSide = 256;
    static constexpr int defaultSide = 56;

    FileIconProvider();
    QPixmap requestPixmap(const QString &name, QSize *size, const QSize &requestedSize) override;
};
