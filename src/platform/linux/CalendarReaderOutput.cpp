// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/CalendarReaderOutput.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// QDateTime holds far more, but no calendar needs years outside 1…9999.
constexpr double earliestSeconds = -62135596800.0; // 0001-01-01T00:00:00Z
constexpr double latestSeconds = 253402300799.0;   // 9999-12-31T23:59:59Z

// A text field: absent (null) when missing or empty, nothing when of another type.
std::optional<QString> textAt(const QJsonObject &object, QLatin1String key)
{
    // A missing key gives an undefined value and a JSON null gives a null one; both count as
    // absent.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // An empty text is turned into a null string, so absent and empty fields look the same in the
    // event.
    return text.isEmpty() ? QString() : text;
}

ReaderLine parseEvent(const QJsonObject &object)
{
    const QJsonValue start = object.value(QLatin1String("start"));
    if (!start.isDouble())
        return ReaderInvalid{};
    const double seconds = start.toDouble();
    // The range is checked before the conversion below, because rounding a double that does not
    // fit the integer type has no defined result. Within these bounds the milliseconds stay near
    // 2.5e14, far inside qint64.
    if (!std::isfinite(seconds) || seconds < earliestSeconds || seconds > latestSeconds)
        return ReaderInvalid{};
    const QJsonValue allDay = object.value(QLatin1String("allDay"));
    // Unlike the texts, a null here is rejected; only a missing key stands for false.
    if (!allDay.isUndefined() && !allDay.isBool())
        return ReaderInvalid{};

    StoreEvent event;
    // Fractions of a second are kept to the nearest millisecond: 1.5 becomes 1500.
    event.start = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)));
    if (!event.start.isValid())
        return ReaderInvalid{};
    event.isAllDay = allDay.toBool(false);
    // The pointers lead into the local event, so the loop below fills it in place. One field of
    // the wrong type discards the event with whatever was already filled.
    const std::pair<QLatin1String, QString *> texts[] = {
        {QLatin1String("uid"), &event.identifier}, {QLatin1String("title"), &event.title},
        {QLatin1String("url"), &event.url},        {QLatin1String("location"), &event.location},
        {QLatin1String("notes"), &event.notes},
    };
    for (const auto &[key, field] : texts) {
        const std::optional<QString> text = textAt(object, key);
        if (!text)
            return ReaderInvalid{};
        *field = *text;
    }
    return event;
}

ReaderLine parseEnd(const QJsonValue &sources)
{
    const double count = sources.toDouble(-1);
    // The upper bound keeps the cast to int in range, and the comparison with floor refuses
    // fractions: 3 passes, 2.5 does not. Zero is valid and means that no calendar could be read.
    if (!sources.isDouble() || !std::isfinite(count) || count < 0 || count > 1e6 ||
        count != std::floor(count))
        return ReaderInvalid{};
    return ReaderEnd{int(count)};
}

} // namespace

ReaderLine parseReaderLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return ReaderInvalid{};
    const QJsonObject object = document.object();
    const QJsonValue sources = object.value(QLatin1String("sources"));
    // The presence of "sources" alone marks the closing line, whatever its value, so a null there
    // ends in parseEnd and is refused. A line that also has "start" could be either kind and is
    // dropped.
    if (!sources.isUndefined())
        return object.contains(QLatin1String("start")) ? ReaderLine(ReaderInvalid{})
                                                       : parseEnd(sources);
    return parseEvent(object);
}

void ReaderOutput::append(const QByteArray &chunk)
{
    if (m_full)
        return;
    // A chunk that would pass the limit is dropped whole, not cut. With a limit of 10 and 8 bytes
    // taken, a chunk of 2 is accepted and one of 3 sets m_full, after which nothing more is added.
    // Events gathered before stay in the answer.
    if (m_bytes + chunk.size() > m_maxBytes) {
        m_full = true;
        return;
    }
    m_bytes += chunk.size();
    for (const QByteArray &line : m_buffer.append(chunk)) {
        // Lines that fail to parse count too, so a stream of junk also reaches the limit. With a
        // limit of 2, the third line sets m_full and is not parsed.
        if (++m_lines > m_maxLines) {
            m_full = true;
            return;
        }
        const ReaderLine parsed = parseReaderLine(line);
        if (const auto *event = std::get_if<StoreEvent>(&parsed))
            m_events.append(*event);
        else if (const auto *end = std::get_if<ReaderEnd>(&parsed))
            m_end = *end;
    }
}

StoreAnswer ReaderOutput::answer() const
{
    // An event came from a calendar that could be read, whatever the closing line says.
    const bool granted = !m_events.isEmpty() || (m_end && m_end->sources > 0);
    return StoreAnswer{granted, m_events};
}
