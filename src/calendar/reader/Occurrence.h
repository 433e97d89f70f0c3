// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <libical/ical.h>

#include <functional>
#include <optional>

// The window asked for, as seconds since 1970: an event is in it when it overlaps [from, to).
struct Window
{
    qint64 from = 0;
    qint64 to = 0;
};

// One event, or one occurrence of a repeating one, as the reader prints it.
struct Occurrence
{
    QString uid;
    QString title;
    qint64 start = 0;
    bool allDay = false;
    QString url;
    QString location;
    QString notes;
};

using OccurrenceSink = std::function<void(const Occurrence &)>;

// Seconds since 1970 of a time with its zone set; a date or a floating time is taken in the
// local time zone. Absent for a null or impossible time.
std::optional<qint64> secondsOf(const icaltimetype &time);

// The occurrence of `event` (a VEVENT) that starts at `start`, with the event's texts.
Occurrence occurrenceOf(const icalcomponent *event, const icaltimetype &start);

// One line of JSON for an occurrence, and the closing line.
QByteArray occurrenceLine(const Occurrence &occurrence);
QByteArray endLine(int sources);
