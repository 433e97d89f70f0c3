// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/MenuModel.h"

#include <QVariantMap>

// Keeps a popup menu's entries, highlighted row and open flag, and turns keys and choices into
// signals. A key press either moves the highlight through step() or ends in activate(), which
// closes the menu and then emits triggered. The highlight and the open flag change only in
// setCurrent() and setOpen(), which stay silent when nothing changed.
MenuModel::MenuModel(QObject *parent) : QObject(parent) {}

void MenuModel::setEntries(const QList<MenuEntry> &entries)
{
    m_entries = entries;
    // The old row number could now point at another entry or past the end, so it is dropped before
    // views hear of the new list.
    setCurrent(-1);
    emit entriesChanged();
}

QVariantList MenuModel::entryList() const
{
    QVariantList list;
    for (const MenuEntry &entry : m_entries) {
        list.append(QVariantMap{
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("shortcut"), entry.shortcut.toString(QKeySequence::NativeText)},
            {QStringLiteral("separator"), entry.separator},
        });
    }
    return list;
}

void MenuModel::setCurrent(int row)
{
    // Out-of-range rows and separators become -1, so a nonnegative m_current is a row that can be
    // chosen.
    if (row < 0 || row >= m_entries.size() || m_entries[row].separator)
        row = -1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

void MenuModel::popup()
{
    setCurrent(-1);
    setOpen(true);
}

void MenuModel::close()
{
    setCurrent(-1);
    setOpen(false);
}

void MenuModel::activate(int row)
{
    if (row < 0 || row >= m_entries.size() || m_entries[row].separator)
        return;
    close();
    emit triggered(row);
}

bool MenuModel::pressKey(int key, int modifiers)
{
    // Arrows and Enter on the numeric pad carry this flag; without dropping it they would count as
    // modified keys.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            step(-1);
            return true;
        case Qt::Key_Down:
            step(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With nothing highlighted the key is still consumed, and the menu stays open.
            if (m_current >= 0)
                activate(m_current);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key)));
    for (int row = 0; row < m_entries.size(); ++row) {
        if (!m_entries[row].shortcut.isEmpty() && m_entries[row].shortcut == pressed) {
            activate(row);
            return true;
        }
    }
    return false;
}

void MenuModel::step(int direction)
{
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    // From nothing, down starts at the top and up at the bottom.
    int row = m_current < 0 ? (direction > 0 ? -1 : count) : m_current;
    // With 3 entries, down from row 2 gives (2 + 1 + 3) % 3 = 0, and up from nothing starts at 3
    // and gives 2. Adding count keeps the remainder from going negative. After count steps the
    // loop gives up, so a menu of separators alone keeps its highlight.
    for (int i = 0; i < count; ++i) {
        row = (row + direction + count) % count;
        if (!m_entries[row].separator) {
            setCurrent(row);
            return;
        }
    }
}

void MenuModel::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}
