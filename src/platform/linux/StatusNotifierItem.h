// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class MenuModel;

// The tray item as a StatusNotifierItem on the session bus, its menu exported over
// com.canonical.dbusmenu. A host that draws such menus draws this one; one that cannot asks
// for it with ContextMenu or Activate, which `menuRequested` passes on.
class StatusNotifierItem : public QObject
{
    Q_OBJECT

public:
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    // `menu` outlives the item.
    StatusNotifierItem(const QDBusConnection &bus, const QIcon &icon, const QString &toolTip,
                       MenuModel &menu, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // Takes the item's bus name and puts its objects on the bus; false when the bus refuses.
    bool publish();
    // The bus name a watcher is told of.
    QString serviceName() const { return m_serviceName; }

signals:
    // A host asked for the menu; `at` is where on the screen, when it said.
    void menuRequested(std::optional<QPoint> at);

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    QObject *m_itemObject = nullptr;
    QObject *m_menuObject = nullptr;
    bool m_published = false;
};
