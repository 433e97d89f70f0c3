// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/reader/Occurrence.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Descriptions of invitations run to a few kilobytes; a text far past that is cut, so that no
// single event can make a line the app refuses.
constexpr qsizetype maxTextLength = 32 * 1024;

// A null pointer gives an empty string. The limit counts UTF-16 units after decoding, not bytes of
// the input.
QString textOf(const char *text)
{
    if (!text)
        return {};
    QString result = QString::fromUtf8(text);
    if (result.size() > maxTextLength) {
        qsizetype cut = maxTextLength;
        // A character outside the basic plane takes two units. If unit 32767 is the first half of
        // such a pair, the cut moves from 32768 to 32767, so no lone half is left at the end.
        if (result.at(cut - 1).isHighSurrogate())
            --cut;
        result.truncate(cut);
    }
    return result;
}

// Only the first property of the kind counts, and a missing one gives an empty string. The search
// moves the component's own property cursor, hence the cast; don't call this while walking the
// same event's properties.
QString propertyText(const icalcomponent *event, icalproperty_kind kind)
{
    icalproperty *property =
        icalcomponent_get_first_property(const_cast<icalcomponent *>(event), kind);
    if (!property)
        return {};
    const icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return {};
    // The value's type decides, not the property's kind: the text getter returns the text
    // unescaped, while the fallback gives it as written in iCalendar form.
    switch (icalvalue_isa(value)) {
    case ICAL_TEXT_VALUE:
        return textOf(icalvalue_get_text(value));
    case ICAL_URI_VALUE:
        return textOf(icalvalue_get_uri(value));
    default:
        return textOf(icalproperty_get_value_as_string(property));
    }
}

} // namespace

std::optional<qint64> secondsOf(const icaltimetype &time)
{
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return std::nullopt;
    // QDate refuses days the month lacks, such as 30 February.
    const QDate date(time.year, time.month, time.day);
    if (!date.isValid())
        return std::nullopt;
    if (time.is_date)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // QTime takes seconds 0 to 59, so a floating 23:59:60 is absent.
    if (!time.zone && !icaltime_is_utc(time)) {
        const QTime clock(time.hour, time.minute, time.second);
        if (!clock.isValid())
            return std::nullopt;
        return QDateTime(date, clock, Qt::LocalTime).toSecsSinceEpoch();
    }
    return qint64(
        icaltime_as_timet_with_zone(time, time.zone ? time.zone : icaltimezone_get_utc_timezone()));
}

Occurrence occurrenceOf(const icalcomponent *event, const icaltimetype &start)
{
    Occurrence occurrence;
    occurrence.uid = propertyText(event, ICAL_UID_PROPERTY);
    occurrence.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
    // A start that secondsOf refuses becomes 0, the beginning of 1970; takeInstance drops such
    // times before calling.
    occurrence.start = secondsOf(start).value_or(0);
    occurrence.allDay = start.is_date;
    occurrence.url = propertyText(event, ICAL_URL_PROPERTY);
    occurrence.location = propertyText(event, ICAL_LOCATION_PROPERTY);
    occurrence.notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
    return occurrence;
}

QByteArray occurrenceLine(const Occurrence &occurrence)
{
    QJsonObject object{{QStringLiteral("start"), double(occurrence.start)},
                       {QStringLiteral("allDay"), occurrence.allDay}};
    const std::pair<const char *, const QString *> texts[] = {
        {"uid", &occurrence.uid},           {"title", &occurrence.title}, {"url", &occurrence.url},
        {"location", &occurrence.location}, {"notes", &occurrence.notes},
    };
    for (const auto &[key, text] : texts) {
        if (!text->isEmpty())
            object.insert(QLatin1String(key), *text);
    }
    // JSON escapes line breaks inside the texts, so the only raw newline is the last byte, where
    // Supervisor splits lines.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray endLine(int sources)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("sources"), sources}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}
