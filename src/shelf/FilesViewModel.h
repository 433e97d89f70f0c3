// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/MenuModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DeviceSharing;
class FileTray;
class NotchState;
class Workspace;

namespace FilesViewRules {

// "3 in the tray": the count as plain digits, with no singular form.
QString headerText(qsizetype count);

// The theme icon for a path: "folder" for a directory, else its type's icon, else the type's
// generic icon, else a plain document. `hasIcon` says whether the theme draws a name. Only the
// name and the kind of file are looked at, never what the file holds.
QString iconName(const QByteArray &path, const std::function<bool(const QString &)> &hasIcon);

// The tile menu's entries in order, with the separator where it shows.
enum class TileAction
{
    open,
    reveal,
    separator,
    remove
};
QList<TileAction> tileActions();
QString label(TileAction action);

// Where a wheel turn takes the row's left edge, kept within [first, last]. Rows scroll
// sideways whichever way the wheel turns, as in GTK and KDE: down and right go on, up and left
// go back; a notch (120 eighths of a degree) moves one tile. A touchpad's pixels count as
// they are.
inline constexpr qreal wheelNotchPixels = 112; // a tile and the gap after it
qreal wheelScrolledX(qreal x, QPointF angleDelta, QPointF pixelDelta, qreal first, qreal last);

} // namespace FilesViewRules

// What the files tab shows, one row per shelved file, and what its buttons and tiles do.
class FilesViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY countChanged)
    Q_PROPERTY(QString emptyHintText READ emptyHintText CONSTANT)
    Q_PROPERTY(QString emptyHintSymbol READ emptyHintSymbol CONSTANT)
    Q_PROPERTY(QString shareLabel READ shareLabel CONSTANT)
    Q_PROPERTY(QString emptyLabel READ emptyLabel CONSTANT)
    Q_PROPERTY(MenuModel *tileMenu READ tileMenu CONSTANT)

public:
    enum Role
    {
        nameRole = Qt::UserRole + 1,
        pathRole,
        iconRole,
        urlRole
    };

    // The workspace and the sharing port may be absent: their actions then do nothing.
    FilesViewModel(FileTray &tray, NotchState &state, Workspace *workspace, DeviceSharing *sharing,
                   QObject *parent = nullptr);
    ~FilesViewModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    QString headerText() const;
    QString emptyHintText() const;
    QString emptyHintSymbol() const { return QStringLiteral("tray.and.arrow.down"); }
    QString shareLabel() const;
    QString emptyLabel() const;

    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void share();
    Q_INVOKABLE void empty();
    // The tile's menu; the panel stays open and takes the keyboard while it shows.
    Q_INVOKABLE void showMenu(int row);
    // A system drag of the file, for dropping into any application.
    Q_INVOKABLE void startDrag(int row);
    // The row's contentX after a wheel turn (see FilesViewRules::wheelScrolledX).
    Q_INVOKABLE qreal wheelScrolledX(qreal contentX, QPointF angleDelta, QPointF pixelDelta,
                                     qreal originX, qreal contentWidth, qreal viewWidth) const;

    // Runs one menu entry for a row, as choosing it in the menu does.
    void perform(FilesViewRules::TileAction action, const QUrl &url);
    // The one tile menu, open or not.
    MenuModel *tileMenu() { return &m_tileMenu; }

signals:
    void countChanged();
    // The panel's keyboard, for the menu's keys, and back to whoever had it.
    void keyboardWanted();
    void keyboardDone();

private:
    void follow();
    QUrl urlAt(int row) const;

    FileTray &m_tray;
    NotchState &m_state;
    Workspace *m_workspace;
    DeviceSharing *m_sharing;
    QList<QUrl> m_items;
    mutable QHash<QUrl, QString> m_iconNames;
    MenuModel m_tileMenu;
    // The file the open menu acts on: rows move while it is open.
    QUrl m_menuUrl;
};
