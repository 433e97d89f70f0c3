// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shelf/ClipItem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <deque>
#include <memory>

class Pasteboard;
class SerialQueue;

// The last texts copied anywhere, newest first, in memory only. The controller's heartbeat
// calls poll() once a second, and the pasteboard calls it when it has read a copy the moment it
// was made; nothing on the clipboard before the service existed is kept.
class ClipboardService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QList<ClipItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(qint64 changeCount READ changeCount NOTIFY changeCountChanged)

public:
    static constexpr int maxItems = 20;
    // Rows show one line of each text, so a few long copies may not hold megabytes each for
    // long: past this many bytes of text the oldest go, though the newest always stays.
    static constexpr qsizetype maxTotalBytes = 8 << 20;

    explicit ClipboardService(Pasteboard &pasteboard, QObject *parent = nullptr);
    ~ClipboardService() override;

    const QList<ClipItem> &items() const { return m_items; }
    qint64 changeCount() const { return m_changeCount; }

    // Records the text copied since the last look, unless it is private, empty or not text.
    void poll();
    // While the history is kept (its tab shown), each copy the system announces is read and
    // recorded as it is made.
    void setKept(bool kept);
    // Whether copies are found only by polling: the system does not announce them.
    bool needsPolling() const;
    // Puts the item's text back on the clipboard, without recording that write, and moves the
    // text to the top.
    void copy(const ClipItem &item);
    // Forgets every item; what is still on the clipboard stays unrecorded.
    void clear();
    // Inserts at the top: an equal text (under canonical equivalence) goes, at most 20 stay,
    // and no more than maxTotalBytes of text.
    // A long text is compared once its key is computed on a worker thread; texts added after
    // it wait for it, so the history keeps the order they came in.
    void add(const QString &text);

    // White space and line breaks trimmed from both ends, as Unicode counts them.
    static QString trimmed(const QString &text);

signals:
    void itemsChanged();
    void changeCountChanged();

private:
    // A text on its way in; its key is empty until computed.
    struct Arrival
    {
        QString text;
        QByteArray key;
        quint64 ticket = 0;
    };

    void arrive(const QString &text, const QByteArray &key);
    void keyComputed(quint64 ticket, const QByteArray &key);
    void admitArrivals();
    void insert(const QString &text, const QByteArray &key);
    void setChangeCount(qint64 count);

    Pasteboard &m_pasteboard;
    QList<ClipItem> m_items;
    // The key of each item, in the same order; computed once, when its text came.
    QList<QByteArray> m_keys;
    qint64 m_changeCount;
    std::deque<Arrival> m_arrivals;
    quint64 m_nextTicket = 1;
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    // Last, so that it stops first.
    std::unique_ptr<SerialQueue> m_keyQueue;
};
