// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QKeySequence>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One entry of a small menu: a command with an optional key equivalent, or a separator.
struct MenuEntry
{
    QString title;
    QKeySequence shortcut;
    bool separator = false;
};

// What a small popup menu shows and how it answers the pointer and the keyboard, apart from
// how it is drawn: the tray's menu and a tile's menu both use it.
class MenuModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view models")
    Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    explicit MenuModel(QObject *parent = nullptr);

    void setEntries(const QList<MenuEntry> &entries);
    const QList<MenuEntry> &entries() const { return m_entries; }
    // For views: title, the key equivalent as the desktop writes it, and separator.
    QVariantList entryList() const;

    // The highlighted entry, or -1.
    int current() const { return m_current; }
    void setCurrent(int row);

    bool isOpen() const { return m_open; }
    // Shows the menu with nothing highlighted.
    Q_INVOKABLE void popup();
    // Hides it without a choice.
    Q_INVOKABLE void close();
    // Chooses an entry: the menu hides first, then `triggered` says which.
    Q_INVOKABLE void activate(int row);
    // Arrows move the highlight (wrapping, over separators), Return and Space choose it, Escape
    // closes, and a key equivalent chooses its entry. True when the key meant something here.
    Q_INVOKABLE bool pressKey(int key, int modifiers);

signals:
    void entriesChanged();
    void currentChanged();
    void openChanged();
    void triggered(int row);

private:
    void step(int direction);
    void setOpen(bool open);

    QList<MenuEntry> m_entries;
    int m_current = -1;
    bool m_open = false;
};
