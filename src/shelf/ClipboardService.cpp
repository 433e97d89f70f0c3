#include "shelf/ClipboardService.h"

#include "platform/Pasteboard.h"

ClipboardService::ClipboardService(Pasteboard &pasteboard, QObject *parent)
    : QObject(parent), m_pasteboard(pasteboard), m_changeCount(pasteboard.changeCount())
{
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

void ClipboardService::copy(const ClipItem &item)
{
    m_pasteboard.writeText(item.text);
    setChangeCount(m_pasteboard.changeCount());
    add(item.text);
}

void ClipboardService::clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    emit itemsChanged();
}

void ClipboardService::add(const QString &text)
{
    const QString key = text.normalized(QString::NormalizationForm_C);
    m_items.removeIf([&](const ClipItem &item) {
        return item.text.normalized(QString::NormalizationForm_C) == key;
    });
    m_items.prepend({QUuid::createUuid(), text});
    if (m_items.size() > maxItems)
        m_items.resize(maxItems);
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
