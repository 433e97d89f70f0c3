// SPDX-License-Identifier: GPL-3.0-or-later
// One iCalendar text as the calendar reader reads it: how deep it may nest, when it gives up for
// time, and which starts of a repeating event it keeps.
#include "calendar/reader/CalendarFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace {

// 2 March 2026, 00:00 UTC, and two days after.
constexpr qint64 march2 = 1772409600;
const Window window{march2, march2 + 2 * 86400};

const QByteArray goodEvent = "BEGIN:VEVENT\r\n"
                             "UID:good@example.org\r\n"
                             "DTSTART:20260302T100000Z\r\n"
                             "DTEND:20260302T110000Z\r\n"
                             "SUMMARY:Good\r\n"
                             "BEGIN:VALARM\r\n"
                             "ACTION:DISPLAY\r\n"
                             "TRIGGER:-PT10M\r\n"
                             "END:VALARM\r\n"
                             "END:VEVENT\r\n";

// The good event, then components `depth` deep counting the calendar, each BEGIN and END line
// written as given.
QByteArray nested(int depth, const QByteArray &begin = "BEGIN:X-PART\r\n",
                  const QByteArray &end = "END:X-PART\r\n")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + goodEvent + begin.repeated(depth - 1) +
           end.repeated(depth - 1) + "END:VCALENDAR\r\n";
}

struct Read
{
    CalendarText result;
    QList<Occurrence> occurrences;
};

Read read(const QByteArray &text, const FileLimits &limits = {},
          ReadDeadline deadline = ReadDeadline::max())
{
    Read r;
    r.result = readCalendarText(
        text, window, [&](const Occurrence &o) { r.occurrences.append(o); }, limits, deadline);
    return r;
}

} // namespace

TEST(CalendarTextTest, AFileNestedTooDeepIsSkippedWhole)
{
    const int limit = FileLimits{}.maxNesting;
    const struct
    {
        QByteArray text;
        CalendarText result;
    } cases[] = {
        {nested(limit), CalendarText::Read},
        {nested(limit + 1), CalendarText::TooDeep},
        // Hundreds of thousands deep: libical would free that tree until the stack ran out.
        {nested(300000, "BEGIN:X\n", "END:X\n"), CalendarText::TooDeep},
        // Component lines as libical reads them: any case, blanks or parameters after the
        // name, folded.
        {nested(limit + 1, "begin:x-part\r\n", "end:x-part\r\n"), CalendarText::TooDeep},
        {nested(limit + 1, "BEGIN \t;X-P=1:X-PART\r\n", "END:X-PART\r\n"), CalendarText::TooDeep},
        {nested(limit + 1, "BE\r\n GIN:X-PART\r\n", "END:X-PART\r\n"), CalendarText::TooDeep},
        // Ends with nothing open do not make room for more.
        {"END:X\r\n" + nested(limit + 1), CalendarText::TooDeep},
        // Not component lines.
        {nested(limit + 1, "BEGINNING:X-PART\r\n", "END:X-PART\r\n"), CalendarText::Read},
        {nested(limit + 1, "X-BEGIN:X-PART\r\n", "END:X-PART\r\n"), CalendarText::Read},
    };
    for (const auto &c : cases) {
        const Read r = read(c.text);
        EXPECT_EQ(r.result, c.result) << c.text.left(300).toStdString();
        EXPECT_EQ(r.occurrences.size(), c.result == CalendarText::Read ? 1 : 0);
    }

    // Siblings do not add up: a calendar of many events with alarms is read.
    const Read many = read("BEGIN:VCALENDAR\r\n" + goodEvent.repeated(2000) + "END:VCALENDAR\r\n");
    EXPECT_EQ(many.result, CalendarText::Read);
    EXPECT_EQ(many.occurrences.size(), 2000);
}

TEST(CalendarTextTest, AtItsDeadlineAFileKeepsWhatItRead)
{
    // An event in the window, then rules that step a minute at a time from a year before it.
    QByteArray text = "BEGIN:VCALENDAR\r\n" + goodEvent;
    for (int i = 0; i < 300; ++i)
        text += "BEGIN:VEVENT\r\nUID:minutely-" + QByteArray::number(i) +
                "\r\nDTSTART;TZID=Europe/Berlin:20250101T000000\r\n"
                "RRULE:FREQ=MINUTELY;COUNT=1000000\r\nSUMMARY:Minutely\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";

    QElapsedTimer timer;
    timer.start();
    const Read r = read(text, {}, ReadDeadline::clock::now() + 300ms);
    EXPECT_EQ(r.result, CalendarText::OutOfTime);
    ASSERT_EQ(r.occurrences.size(), 1);
    EXPECT_EQ(r.occurrences[0].title, "Good");
    // Read whole, those rules take a minute.
    EXPECT_LT(timer.elapsed(), 5000);

    EXPECT_EQ(read(text, {}, ReadDeadline::clock::now()).result, CalendarText::OutOfTime);
}

TEST(CalendarTextTest, ARepeatingEventKeepsItsEarliestStarts)
{
    // A rule that repeats every second from the window's start, in a zone: the earliest starts
    // are kept, and the rule is not stepped through the rest of the window.
    const Read secondly = read("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\n"
                               "DTSTART;TZID=Europe/Berlin:20260302T010000\r\n"
                               "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(secondly.result, CalendarText::Read);
    ASSERT_EQ(secondly.occurrences.size(), FileLimits{}.maxOccurrences);
    for (int i = 0; i < secondly.occurrences.size(); ++i)
        EXPECT_EQ(secondly.occurrences[i].start, march2 + i);

    // An extra date before the rule's starts is among the earliest, though it comes after
    // the rule.
    FileLimits three;
    three.maxOccurrences = 3;
    const Read daily = read("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\n"
                            "DTSTART:20260302T120000Z\r\n"
                            "RRULE:FREQ=HOURLY;COUNT=10\r\n"
                            "RDATE:20260302T060000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                            three);
    ASSERT_EQ(daily.occurrences.size(), 3);
    EXPECT_EQ(daily.occurrences[0].start, march2 + 6 * 3600);
    EXPECT_EQ(daily.occurrences[1].start, march2 + 12 * 3600);
    EXPECT_EQ(daily.occurrences[2].start, march2 + 13 * 3600);
}

TEST(CalendarTextTest, TextThatIsNotICalendar)
{
    EXPECT_EQ(read("").result, CalendarText::NotCalendar);
    EXPECT_EQ(read("BEGIN:VEVENT\r\nEND:VEVENT\r\n").result, CalendarText::NotCalendar);
    EXPECT_EQ(read(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)).result, CalendarText::NotCalendar);
}
