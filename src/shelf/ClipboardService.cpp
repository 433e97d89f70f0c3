// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipboardService.h"

#include "common/SerialQueue.h"
#include "platform/Pasteboard.h"
#include "shelf/ClipKey.h"

#include <QPointer>

#include <algorithm>

ClipboardService::ClipboardService(Pasteboard &pasteboard, QObject *parent)
    : QObject(parent), m_pasteboard(pasteboard), m_changeCount(pasteboard.changeCount())
{
    // A copy read the moment it was made is recorded then, not at the next poll.
    m_pasteboard.onContentRead([this] { poll(); });
}

ClipboardService::~ClipboardService()
{
    m_pasteboard.onContentRead({});
    // A key still being computed is given up rather than waited for.
    m_closing->store(true);
}

void ClipboardService::poll()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_changeCount)
        return;
    // Taken before the content is looked at, so that no copy is examined twice.
    setChangeCount(count);
    // The markers first: a private copy's text is not even asked for.
    const QStringList types = m_pasteboard.types();
    if (PasteboardMarkers::isPrivate(types,
                                     m_pasteboard.markerValue(PasteboardMarkers::passwordHint)))
        return;
    const std::optional<QString> text = m_pasteboard.text();
    if (!text)
        return;
    const QString kept = trimmed(*text);
    if (kept.isEmpty())
        return;
    add(kept);
}

void ClipboardService::setKept(bool kept)
{
    m_pasteboard.setKept(kept);
}

bool ClipboardService::needsPolling() const
{
    return !m_pasteboard.announcesChanges();
}

void ClipboardService::copy(const ClipItem &item)
{
    m_pasteboard.writeText(item.text);
    setChangeCount(m_pasteboard.changeCount());
    const auto known = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&](const ClipItem &kept) { return kept.id == item.id; });
    if (known != m_items.cend() && known->text == item.text)
        arrive(item.text, m_keys.at(known - m_items.cbegin()));
    else
        add(item.text);
}

void ClipboardService::clear()
{
    // Texts still on their way in came before the clearing: they go too.
    m_arrivals.clear();
    if (m_items.isEmpty())
        return;
    m_items.clear();
    m_keys.clear();
    emit itemsChanged();
}

void ClipboardService::add(const QString &text)
{
    if (text.size() <= ClipKey::quickLength) {
        arrive(text, ClipKey::of(text));
        return;
    }
    const quint64 ticket = m_nextTicket++;
    m_arrivals.push_back({text, {}, ticket});
    if (!m_keyQueue)
        m_keyQueue = std::make_unique<SerialQueue>("fenlo.clipboard-keys");
    QPointer<ClipboardService> self(this);
    m_keyQueue->async([self, closing = m_closing, text, ticket] {
        const QByteArray key = ClipKey::of(text, closing.get());
        if (key.isEmpty())
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, ticket, key] {
                if (self)
                    self->keyComputed(ticket, key);
            },
            Qt::QueuedConnection);
    });
}

void ClipboardService::arrive(const QString &text, const QByteArray &key)
{
    m_arrivals.push_back({text, key, m_nextTicket++});
    admitArrivals();
}

void ClipboardService::keyComputed(quint64 ticket, const QByteArray &key)
{
    // Nothing when the history was cleared meanwhile.
    for (Arrival &arrival : m_arrivals) {
        if (arrival.ticket == ticket) {
            arrival.key = key;
            admitArrivals();
            return;
        }
    }
}

void ClipboardService::admitArrivals()
{
    while (!m_arrivals.empty() && !m_arrivals.front().key.isEmpty()) {
        const Arrival arrival = std::move(m_arrivals.front());
        m_arrivals.pop_front();
        insert(arrival.text, arrival.key);
    }
}

void ClipboardService::insert(const QString &text, const QByteArray &key)
{
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
        if (m_keys.at(i) == key) {
            m_items.removeAt(i);
            m_keys.removeAt(i);
        }
    }
    m_items.prepend({QUuid::createUuid(), text});
    m_keys.prepend(key);
    qsizetype kept = 1;
    qsizetype bytes = text.size() * qsizetype(sizeof(QChar));
    while (kept < std::min<qsizetype>(m_items.size(), maxItems)) {
        bytes += m_items.at(kept).text.size() * qsizetype(sizeof(QChar));
        if (bytes > maxTotalBytes)
            break;
        ++kept;
    }
    m_items.resize(kept);
    m_keys.resize(kept);
    emit itemsChanged();
}

QString ClipboardService::trimmed(const QString &text)
{
    // QChar::isSpace counts the Unicode separators (no-break spaces, U+2028, U+2029 included)
    // and the control characters that break lines.
    return text.trimmed();
}

void ClipboardService::setChangeCount(qint64 count)
{
    if (count == m_changeCount)
        return;
    m_changeCount = count;
    emit changeCountChanged();
}
