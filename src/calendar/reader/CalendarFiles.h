// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "calendar/reader/Occurrence.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Bounds on what the files may cost; a user's folder can hold anything.
struct FileLimits
{
    int maxFiles = 10000;                  // .ics files read
    int maxEntries = 50000;                // folder entries looked at
    qint64 maxFileBytes = 8 * 1024 * 1024; // a larger file is skipped
    qint64 maxTotalBytes = 64 * 1024 * 1024;
    int maxOccurrences = 1000; // per event, inside the window
    int maxRuleSteps = 100000; // per recurrence rule
    // Components inside components. Real files nest three deep (a calendar, an event, its
    // alarm); libical frees a tree recursively, so a deep one would overflow the stack.
    int maxNesting = 32;
};

using ReadDeadline = std::chrono::steady_clock::time_point;

enum class CalendarText
{
    Read,        // every event in the window was given
    NotCalendar, // no iCalendar in it
    TooDeep,     // nested past the limit: skipped whole, nothing given
    OutOfTime,   // the deadline came first; what was read by then was given
};

// The occurrences in `window` of the events of one iCalendar text, in the text's order, each
// repeating event's occurrences earliest first.
CalendarText readCalendarText(const QByteArray &text, const Window &window,
                              const OccurrenceSink &sink, const FileLimits &limits = {},
                              ReadDeadline deadline = ReadDeadline::max());

// The same for one file, read only when it holds at most `limits.maxFileBytes`.
CalendarText readCalendarFile(const QString &path, const Window &window, const OccurrenceSink &sink,
                              const FileLimits &limits = {},
                              ReadDeadline deadline = ReadDeadline::max());

// The .ics files in `folder` and in its subfolders (one level, as vdir keeps a calendar), in
// name order, as many as the limits allow by their sizes when listed. Absent when the folder
// itself cannot be read.
std::optional<QStringList> listCalendarFiles(const QString &folder, const FileLimits &limits = {});

