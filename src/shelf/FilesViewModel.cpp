// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/FilesViewModel.h"

#include "common/OutsideText.h"
#include "notch/NotchState.h"
#include "platform/DeviceSharing.h"
#include "platform/Workspace.h"
#include "shelf/FileIconProvider.h"
#include "shelf/FileTray.h"

#include <QCoreApplication>
#include <QDrag>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace FilesViewRules {

// Presents the tray's files as list rows, one per URL, and carries out what the tiles and buttons
// ask for. After construction the copied list m_items changes only in follow(), so removing a file
// goes to the tray first and reaches the rows through itemsChanged. Opening, revealing and
// removing, from a row or from the tile menu, meet in perform(). The menu and a queued drag keep
// the file's URL instead of its row, because rows can move meanwhile. The free functions hold the
// rules that need no model state.
QString headerText(qsizetype count)
{
    return QCoreApplication::translate("FilesView", "%1 in the tray").arg(count);
}

QString iconName(const QByteArray &path, const std::function<bool(const QString &)> &hasIcon)
{
    if (FilePaths::isDirectory(path))
        return QStringLiteral("folder");
    // Matching by name first: the content is read only for a regular file whose name says
    // nothing, and a pipe or device is told by its kind without opening it.
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(FilePaths::displayPath(path));
    for (const QString &name : {type.iconName(), type.genericIconName()}) {
        if (!name.isEmpty() && hasIcon(name))
            return name;
    }
    return QStringLiteral("text-x-generic");
}

// A position in this list is also a menu row: the constructor builds the entries from it and looks
// the chosen row up in it again, so the separator has to keep its place in both.
QList<TileAction> tileActions()
{
    return {TileAction::open, TileAction::reveal, TileAction::separator, TileAction::remove};
}

QString label(TileAction action)
{
    switch (action) {
    case TileAction::open:
        return QCoreApplication::translate("FilesView", "Open");
    case TileAction::reveal:
        return QCoreApplication::translate("FilesView", "Show in Folder");
    case TileAction::remove:
        return QCoreApplication::translate("FilesView", "Remove from tray");
    case TileAction::separator:
        break;
    }
    return {};
}

qreal wheelScrolledX(qreal x, QPointF angleDelta, QPointF pixelDelta, qreal first, qreal last)
{
    // The larger axis decides, so a slightly tilted turn does not go the other way.
    const auto along = [](QPointF delta) {
        // A delta of (30, -120) gives -120; when both axes are equal, the vertical one counts.
        return std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    };
    // Angles are used only when there is no pixel delta. One notch up is 120 / 120 * 112 = 112
    // pixels, which takes x from 300 to 188.
    const qreal pixels =
        pixelDelta.isNull() ? along(angleDelta) / 120 * wheelNotchPixels : along(pixelDelta);
    // A positive delta goes back, hence the subtraction. An infinite or NaN delta leaves x where
    // it is, as NaN would pass through the limits below.
    const qreal moved = x - (std::isfinite(pixels) ? pixels : 0);
    // Content narrower than the view puts last before first: with first 0 and last -300 the inner
    // max makes the range the single point 0, so the row stays at its start.
    return std::max(first, std::min(moved, std::max(first, last)));
}

} // namespace FilesViewRules

using namespace FilesViewRules;

FilesViewModel::FilesViewModel(FileTray &tray, NotchState &state, Workspace *workspace,
                               DeviceSharing *sharing, QObject *parent)
    : QAbstractListModel(parent), m_tray(tray), m_state(state), m_workspace(workspace),
      m_sharing(sharing), m_items(tray.items())
{
    connect(&tray, &FileTray::itemsChanged, this, &FilesViewModel::follow);

    QList<MenuEntry> entries;
    for (const TileAction action : tileActions())
        entries.append(action == TileAction::separator ? MenuEntry{{}, {}, true}
                                                       : MenuEntry{label(action), {}});
    m_tileMenu.setEntries(entries);
    // The action goes to the URL that showMenu() stored, not to a row of the model; the row here
    // counts menu entries.
    connect(&m_tileMenu, &MenuModel::triggered, this,
            [this](int row) { perform(tileActions().value(row), m_menuUrl); });
    // A menu left open under another tab or a closed panel would hold the panel open unseen.
    connect(&state, &NotchState::tabChanged, &m_tileMenu, &MenuModel::close);
    connect(&state, &NotchState::expandedChanged, &m_tileMenu, [this] {
        if (!m_state.expanded())
            m_tileMenu.close();
    });
    // The hold and the keyboard taken in showMenu() are given back here, so whatever closes the
    // menu need not do it itself.
    connect(&m_tileMenu, &MenuModel::openChanged, this, [this] {
        if (m_tileMenu.isOpen())
            return;
        m_state.setHeldOpen(false);
        emit keyboardDone();
    });
}

FilesViewModel::~FilesViewModel() = default;

int FilesViewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: the rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FilesViewModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, those of another model and rows past the end, which at() below
    // relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QUrl &url = m_items.at(index.row());
    const QByteArray path = FilePaths::localPath(url).value_or(QByteArray());
    switch (role) {
    case nameRole:
        return OutsideText::oneLine(FilePaths::displayName(path));
    case pathRole:
        return OutsideText::oneLine(FilePaths::displayPath(path));
    case iconRole: {
        // Asked for only while the tile is built, so a long tray costs nothing unseen.
        auto it = m_iconNames.constFind(url);
        // Keyed by URL, so a name stays right when rows shift. It is worked out once and kept
        // until follow() removes the file or resets the list.
        if (it == m_iconNames.constEnd())
            it = m_iconNames.insert(url, iconName(path, &FileIcons::hasIcon));
        return FileIcons::source(*it);
    }
    case urlRole:
        return url;
    default:
        return {};
    }
}

QHash<int, QByteArray> FilesViewModel::roleNames() const
{
    return {{nameRole, "name"}, {pathRole, "path"}, {iconRole, "icon"}, {urlRole, "url"}};
}

QString FilesViewModel::headerText() const
{
    return FilesViewRules::headerText(m_items.size());
}

QString FilesViewModel::emptyHintText() const
{
    return QCoreApplication::translate("FilesView",
                                       "Drag files onto the notch to keep them handy.");
}

QString FilesViewModel::shareLabel() const
{
    return QCoreApplication::translate("FilesView", "Send to device");
}

QString FilesViewModel::emptyLabel() const
{
    return QCoreApplication::translate("FilesView", "Empty tray");
}

// A row out of range gives an empty URL, which perform(), showMenu() and startDrag() take as
// nothing to do.
QUrl FilesViewModel::urlAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : QUrl();
}

void FilesViewModel::perform(TileAction action, const QUrl &url)
{
    if (url.isEmpty())
        return;
    switch (action) {
    case TileAction::open:
        if (m_workspace)
            m_workspace->open(url);
        break;
    case TileAction::reveal:
        if (m_workspace)
            m_workspace->reveal(url);
        break;
    case TileAction::remove:
        // No row is touched here: it goes when the tray reports the change and follow() runs.
        m_tray.remove(url);
        break;
    case TileAction::separator:
        break;
    }
}

void FilesViewModel::open(int row)
{
    perform(TileAction::open, urlAt(row));
}

void FilesViewModel::reveal(int row)
{
    perform(TileAction::reveal, urlAt(row));
}

void FilesViewModel::remove(int row)
{
    perform(TileAction::remove, urlAt(row));
}

void FilesViewModel::share()
{
    if (m_sharing && !m_items.isEmpty())
        m_sharing->send(m_items);
}

void FilesViewModel::empty()
{
    m_tray.empty();
}

void FilesViewModel::showMenu(int row)
{
    const QUrl url = urlAt(row);
    if (url.isEmpty())
        return;
    m_menuUrl = url;
    // The pointer may stray below the panel on its way through the menu.
    m_state.setHeldOpen(true);
    m_tileMenu.popup();
    emit keyboardWanted();
}

qreal FilesViewModel::wheelScrolledX(qreal contentX, QPointF angleDelta, QPointF pixelDelta,
                                     qreal originX, qreal contentWidth, qreal viewWidth) const
{
    // The last position is where the content's right end meets the view's right edge: origin 0,
    // content 1120 and view 480 give 640.
    return FilesViewRules::wheelScrolledX(contentX, angleDelta, pixelDelta, originX,
                                          originX + contentWidth - viewWidth);
}

void FilesViewModel::startDrag(int row)
{
    const QUrl url = urlAt(row);
    if (url.isEmpty())
        return;
    // Started from the event loop rather than inside the press that asked for it, so the
    // view has finished with that press when the drag takes the pointer.
    QMetaObject::invokeMethod(
        this,
        [this, url] {
            const QByteArray path = FilePaths::localPath(url).value_or(QByteArray());
            auto *mime = new QMimeData;
            mime->setUrls({url});
            mime->setText(FilePaths::displayPath(path));
            auto *drag = new QDrag(this);
            // The drag takes ownership of the MIME data, so it is not deleted here.
            drag->setMimeData(mime);
            const QPixmap icon =
                QIcon::fromTheme(iconName(path, &FileIcons::hasIcon)).pixmap(48, 48);
            // A theme without the icon gives a null pixmap; the drag then starts without a picture
            // set.
            if (!icon.isNull()) {
                drag->setPixmap(icon);
                // Puts the pointer at the icon's middle, measured on the pixmap itself because a
                // theme may return one smaller than asked for.
                drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
            }
            // Copy or link: whatever takes the file must never move it off the disk.
            drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        },
        Qt::QueuedConnection);
}

void FilesViewModel::follow()
{
    const QList<QUrl> next = m_tray.items();
    if (next == m_items)
        return;
    const qsizetype before = m_items.size();
    // Drops append and the menu removes one; only those keep the rows that stay.
    if (next.size() > before && next.first(before) == m_items) {
        // Going from 3 files to 5 inserts rows 3 to 4. The list has to change between the begin
        // and end calls, or views would read rows that do not match what they were told.
        beginInsertRows({}, int(before), int(next.size() - 1));
        m_items = next;
        endInsertRows();
    } else if (next.size() == before - 1) {
        // Finds the first place where the lists differ: a, b, c becoming a, c stops at 1. If the
        // shorter list matches throughout, the last row is the one gone.
        qsizetype gone = 0;
        while (gone < next.size() && next.at(gone) == m_items.at(gone))
            ++gone;
        // One file fewer may still hide a reordering, so the rest has to match too; otherwise the
        // reset below takes over.
        if (next.sliced(gone) == m_items.sliced(gone + 1)) {
            beginRemoveRows({}, int(gone), int(gone));
            m_iconNames.remove(m_items.at(gone));
            m_items = next;
            endRemoveRows();
        }
    }
    // Still different means a change such as a reordering, a replacement or several removals. The
    // reset covers them all, at the price of the view's row state and the icon names.
    if (m_items != next) {
        beginResetModel();
        m_items = next;
        m_iconNames.clear();
        endResetModel();
    }
    // Sent after the rows are up to date, so whoever reads count or headerText in response gets
    // the new number. A replacement of equal size sends nothing.
    if (m_items.size() != before)
        emit countChanged();
}
