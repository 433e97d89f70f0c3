// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/StatusItem.h"

#include "ui/Symbols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr int kIconSize = 18;

QPixmap tinted(const QImage &mask, const QColor &ink)
{
    QImage image = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), ink);
    painter.end();
    return QPixmap::fromImage(image);
}

// Qt asks every image plugin whether it reads a file before its own decoders do, loading them
// all; told that it is PNG and not to guess, it reads it with its own.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

QIcon menuBarIcon(const QString &resource, const QColor &ink)
{
    QIcon icon;
    const QImage picture = readPng(resource);
    if (!picture.isNull()) {
        icon.addPixmap(tinted(
            picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation),
            ink));
        // A sharper copy for high-density panels, when the picture ships one.
        QString large = resource;
        large.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        const QImage largePicture = readPng(large);
        if (!largePicture.isNull())
            icon.addPixmap(tinted(largePicture, ink));
        icon.setIsMask(true);
        return icon;
    }
    for (int scale : {1, 2}) {
        const QImage symbol = Symbols::render(QStringLiteral("rectangle.topthird.inset.filled"),
                                              kIconSize * scale, ink);
        if (!symbol.isNull())
            icon.addPixmap(QPixmap::fromImage(symbol));
    }
    return icon;
}

QIcon themedTrayIcon(const QString &name)
{
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull() && !themed.availableSizes().isEmpty())
        return themed;
    return menuBarIcon();
}

QColor trayInk(const std::optional<TrayColors> &colors)
{
    if (!colors || !colors->normal.isValid())
        return kLightTrayInk;
    // Relative luminance (Rec. 709) of the ink the tray asks for.
    const QColor &normal = colors->normal;
    const double luminance =
        0.2126 * normal.redF() + 0.7152 * normal.greenF() + 0.0722 * normal.blueF();
    return luminance < 0.5 ? kDarkTrayInk : kLightTrayInk;
}

void addProgramIconPath(const QString &programDir)
{
    const QString icons = QDir::cleanPath(programDir + QStringLiteral("/../share/icons"));
    QStringList paths = QIcon::themeSearchPaths();
    if (!QFileInfo(icons).isDir() || paths.contains(icons))
        return;
    paths.prepend(icons);
    QIcon::setThemeSearchPaths(paths);
}

namespace {

enum MenuRow
{
    settingsRow,
    separatorRow,
    quitRow
};

} // namespace

StatusItem::StatusItem(std::unique_ptr<TrayHints> hints, std::unique_ptr<StatusTray> tray,
                       QObject *parent)
    : QObject(parent), m_tray(std::move(tray))
{
    m_menu.setEntries({
        {tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {{}, {}, true},
        {tr("Quit Fenlo"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    });
    connect(&m_menu, &MenuModel::triggered, this, [this](int row) {
        if (row == settingsRow)
            emit settingsRequested();
        else if (row == quitRow)
            emit quitRequested();
    });

    if (!hints)
        hints = createSystemTrayHints();
    if (!m_tray)
        m_tray = createSystemStatusTray();
    connect(m_tray.get(), &StatusTray::menuRequested, this, &StatusItem::menuRequested);
    // A StatusNotifierItem host draws a themed icon in its own ink; a docking tray shows our
    // pixels as they are, so draw them in the ink it asks for.
    m_tray->show({themedTrayIcon(), menuBarIcon(kMenuIconResource, trayInk(hints->colors()))},
                 QStringLiteral("Fenlo"), m_menu);
}

// The tray refers to the menu; it goes first.
StatusItem::~StatusItem()
{
    m_tray.reset();
}
