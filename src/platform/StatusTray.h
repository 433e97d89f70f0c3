#pragma once

#include <QIcon>

#include <memory>

class MenuModel;

// The item the desktop's tray shows for this program: an icon whose menu is `MenuModel`.
class StatusTray
{
public:
    virtual ~StatusTray() = default;
    // Puts the item in the tray, or as soon as a tray appears; the menu outlives the item.
    virtual void show(const QIcon &icon, const QString &toolTip, MenuModel &menu) = 0;
};

std::unique_ptr<StatusTray> createSystemStatusTray();
