// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>

#include <memory>
#include <optional>

class MenuModel;

// The icon in the two forms trays want it.
struct TrayIcons
{
    // For a host that draws items itself: named from the icon theme where the theme has it,
    // so that the host draws it in its own ink.
    QIcon item;
    // For a tray that shows the pixels it is given: drawn in the ink that tray asks for.
    QIcon docked;
};

// The item the desktop's tray shows for this program: an icon whose menu is `MenuModel`.
class StatusTray : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusTray() override = default;
    // Puts the item in the tray, or in the first tray that appears later, and again in one
    // that comes back; the menu outlives the item.
    virtual void show(const TrayIcons &icons, const QString &toolTip, MenuModel &menu) = 0;

signals:
    // The tray cannot draw the menu and asks for it to be shown; `at` is where on the screen,
    // when the tray said.
    void menuRequested(std::optional<QPoint> at);
};

std::unique_ptr<StatusTray> createSystemStatusTray();
