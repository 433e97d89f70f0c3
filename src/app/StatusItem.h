// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/StatusTray.h"
#include "platform/TrayHints.h"
#include "ui/MenuModel.h"

#include <QIcon>
#include <QObject>

#include <memory>
#include <optional>

// The name of the tray icon in the hicolor icon theme.
inline const QString kTrayIconName = QStringLiteral("fenlo-panel-symbolic");

// Light ink suits the dark panels most desktops have; dark ink suits a light tray.
inline const QColor kLightTrayInk(0xe8, 0xe8, 0xe8);
inline const QColor kDarkTrayInk(0x2e, 0x34, 0x36);

inline const QString kMenuIconResource = QStringLiteral(":/icons/MenuIcon.png");

// The icon for the tray: the "MenuIcon" picture in `ink`, or the symbol fallback when the
// picture is missing or unreadable, or a null icon when neither can be drawn.
QIcon menuBarIcon(const QString &resource = kMenuIconResource, const QColor &ink = kLightTrayInk);

// The icon for a tray that recolours themed icons itself: the symbolic icon `name` from the
// icon theme, so the tray learns its name; menuBarIcon() when the theme lacks it.
QIcon themedTrayIcon(const QString &name = kTrayIconName);

// The ink for a tray that cannot recolour icons, from the inks it asks for: dark when it asks
// for a dark one (its background is light), else light.
QColor trayInk(const std::optional<TrayColors> &colors);

// Lets the icon theme find the icons installed beside the program (`<prefix>/share/icons`),
// which also covers a program run from its build folder.
void addProgramIconPath(const QString &programDir);

// The one tray item with its two-command menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    // `hints` tells how a docking tray draws the item and `tray` shows it; null for the
    // system's own.
    explicit StatusItem(std::unique_ptr<TrayHints> hints = nullptr,
                        std::unique_ptr<StatusTray> tray = nullptr, QObject *parent = nullptr);
    ~StatusItem() override;

    MenuModel *menu() { return &m_menu; }

signals:
    void settingsRequested();
    void quitRequested();
    // The tray cannot draw the menu: it is to be shown by Fenlo, at `at` on the screen when
    // the tray said where.
    void menuRequested(std::optional<QPoint> at);

private:
    MenuModel m_menu;
    std::unique_ptr<StatusTray> m_tray;
};
