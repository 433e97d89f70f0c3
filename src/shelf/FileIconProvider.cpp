// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/FileIconProvider.h"

#include <QIcon>
#include <QImageReader>
#include <QStandardPaths>

#include <algorithm>

namespace FileIcons {

void useInstalledThemeIfNone()
{
    const QString theme = QIcon::themeName();
    // Any named theme is kept, except a hicolor that cannot draw "folder"; that one icon stands
    // for file types in general.
    if (!theme.isEmpty() &&
        (theme != QLatin1String("hicolor") || QIcon::hasThemeIcon(QStringLiteral("folder"))))
        return;
    // A platform that names no theme may not say where themes live either.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &icons :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        // Appended at the end, so paths Qt already searches keep their precedence, and none is
        // listed twice.
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

bool hasIcon(const QString &name)
{
    return QIcon::hasThemeIcon(name);
}

QString source(const QString &iconName)
{
    return QStringLiteral("image://") + QLatin1String(FileIconProvider::id) + QLatin1Char('/') +
           iconName;
}

} // namespace FileIcons

namespace {

// An application's own picture named by its path: measured before it is decoded, and decoded
// straight to the size shown.
QImage pictureFile(const QString &path, int side)
{
    constexpr int maxSourceSide = 4096;
    QImageReader reader(path);
    // A format that cannot report its size without decoding gives an invalid size here, so it is
    // refused too.
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || source.width() > maxSourceSide ||
        source.height() > maxSourceSide)
        return {};
    // Must be set before read(). The longer side becomes `side`, also for smaller pictures:
    // 512×256 at 56 gives 56×28.
    reader.setScaledSize(source.scaled(side, side, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap FileIconProvider::requestPixmap(const QString &name, QSize *size,
                                        const QSize &requestedSize)
{
    const int asked = std::max(requestedSize.width(), requestedSize.height());
    // With no size requested, 56 is used; a request for 8×20 gives 20, 10×10 gives 16 and 1000×500
    // gives 256.
    const int side = std::clamp(asked > 0 ? asked : defaultSide, minSide, maxSide);
    // A picture that cannot be read returns a null pixmap; the generic document icon below serves
    // theme names only.
    if (name.startsWith(QLatin1Char('/'))) {
        const QPixmap pixmap = QPixmap::fromImage(pictureFile(name, side));
        if (size)
            *size = pixmap.size();
        return pixmap;
    }
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    QPixmap pixmap = icon.pixmap(QSize(side, side));
    // A theme may hand back a larger picture than asked for.
    if (pixmap.width() > side || pixmap.height() > side)
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Reported after the scaling above, so it matches the pixmap returned.
    if (size)
        *size = pixmap.size();
    return pixmap;
}
