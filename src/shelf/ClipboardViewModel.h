// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ClipboardService;

namespace ClipboardViewRules {

// How many characters of a copied text a row lays out; the row cuts it far sooner.
constexpr qsizetype rowCharacters = 400;

// A copied text as its row shows it: its start, on one line, line breaks as spaces.
QString rowText(const QString &text);

} // namespace ClipboardViewRules

// What the clipboard tab shows and does.
class ClipboardViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    // One entry per item, newest first: its id and the text of its row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString clearText READ clearText CONSTANT)
    Q_PROPERTY(QString copyHelp READ copyHelp CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit ClipboardViewModel(ClipboardService &clipboard, QObject *parent = nullptr);

    bool isEmpty() const;
    QString headerText() const;
    QVariantList rows() const;
    QString clearText() const;
    QString copyHelp() const;
    QString emptyText() const;

    // Copies the item with this id back; nothing when it is gone.
    Q_INVOKABLE void copy(const QString &id);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    ClipboardService &m_clipboard;
};
