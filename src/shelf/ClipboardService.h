#pragma once

#include "shelf/ClipItem.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Pasteboard;

// The last texts copied anywhere, newest first, in memory only. The controller's heartbeat
// calls poll() once a second; nothing on the clipboard before the service existed is kept.
class ClipboardService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QList<ClipItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(qint64 changeCount READ changeCount NOTIFY changeCountChanged)

public:
    static constexpr int maxItems = 20;

    explicit ClipboardService(Pasteboard &pasteboard, QObject *parent = nullptr);

    const QList<ClipItem> &items() const { return m_items; }
    qint64 changeCount() const { return m_changeCount; }

    // Records the text copied since the last look, unless it is private, empty or not text.
    void poll();
    // Puts the item's text back on the clipboard, without recording that write, and moves the
    // text to the top.
    void copy(const ClipItem &item);
    // Forgets every item; what is still on the clipboard stays unrecorded.
    void clear();
    // Inserts at the top: an equal text (under canonical equivalence) goes, at most 20 stay.
    void add(const QString &text);

    // White space and line breaks trimmed from both ends, as Unicode counts them.
    static QString trimmed(const QString &text);

signals:
    void itemsChanged();
    void changeCountChanged();

private:
    void setChangeCount(qint64 count);

    Pasteboard &m_pasteboard;
    QList<ClipItem> m_items;
    qint64 m_changeCount;
};
