// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "media/StreamRecord.h"
#include "platform/CalendarStore.h"

#include <QByteArray>

#include <optional>
#include <variant>

// The calendar reader's closing line: how many calendars it could read.
struct ReaderEnd
{
    int sources = 0;
    bool operator==(const ReaderEnd &) const = default;
};
// A line the store does not understand; it is dropped.
struct ReaderInvalid
{
    bool operator==(const ReaderInvalid &) const = default;
};

using ReaderLine = std::variant<StoreEvent, ReaderEnd, ReaderInvalid>;

// Parses one line of the calendar reader's output. An event needs a finite start in
// QDateTime's range; every field present must have its type or the whole line is dropped.
// Empty texts count as absent. Pure; safe on any thread.
ReaderLine parseReaderLine(const QByteArray &line);

// Collects the reader's output into one answer, holding at most `maxBytes` of it and at most
// `maxLines` lines; past either the rest is ignored and `full()` says so.
class ReaderOutput
{
public:
    static constexpr qsizetype defaultMaxBytes = 16 * 1024 * 1024;
    static constexpr int defaultMaxLines = 20000;
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    explicit ReaderOutput(qsizetype maxBytes = defaultMaxBytes, int maxLines = defaultMaxLines)
        : m_buffer(maxLineBytes), m_maxBytes(maxBytes), m_maxLines(maxLines)
    {
    }

    void append(const QByteArray &chunk);
    bool full() const { return m_full; }
    // What arrived: granted when any event arrived (also from a reader stopped before its
    // closing line) or the closing line counted a readable calendar.
    StoreAnswer answer() const;

private:
    LineBuffer m_buffer;
    qsizetype m_maxBytes;
    int m_maxLines;
    qsizetype m_bytes = 0;
    int m_lines = 0;
    bool m_full = false;
    QList<StoreEvent> m_events;
    std::optional<ReaderEnd> m_end;
};
