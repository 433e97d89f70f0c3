#pragma once

#include "calendar/reader/Occurrence.h"

#include <QByteArray>
#include <QString>

// Bounds on what the files may cost; a user's folder can hold anything.
struct FileLimits
{
    int maxFiles = 10000;                  // .ics files read
    int maxEntries = 50000;                // folder entries looked at
    qint64 maxFileBytes = 8 * 1024 * 1024; // a larger file is skipped
    qint64 maxTotalBytes = 64 * 1024 * 1024;
    int maxOccurrences = 1000; // per event, inside the window
    int maxRuleSteps = 100000; // per recurrence rule
};

// The occurrences in `window` of the events of one iCalendar text, in the text's order, each
// repeating event's occurrences earliest first. False when the text is not iCalendar.
bool readCalendarText(const QByteArray &text, const Window &window, const OccurrenceSink &sink,
                      const FileLimits &limits = {});

// The .ics files in `folder` and in its subfolders (one level, as vdir keeps a calendar),
// in name order. A file that cannot be read or is not iCalendar is skipped. False when the
// folder itself cannot be read.
bool readCalendarFolder(const QString &folder, const Window &window, const OccurrenceSink &sink,
                        const FileLimits &limits = {});

// $XDG_DATA_HOME/fenlo/calendars, ~/.local/share/fenlo/calendars by default.
QString calendarFolder();
