// SPDX-License-Identifier: GPL-3.0-or-later
// iCalendar files read by the real calendar reader through the real store.
#include "calendar/CalendarService.h"
#include "platform/linux/CalendarReader.h"
#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <optional>

namespace {

const char *const workCalendar = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Fenlo tests//EN
BEGIN:VEVENT
UID:standup@example.org
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260302T093000
DTEND;TZID=Europe/Berlin:20260302T100000
RRULE:FREQ=WEEKLY;COUNT=10
EXDATE;TZID=Europe/Berlin:20260316T093000
SUMMARY:Standup
END:VEVENT
BEGIN:VEVENT
UID:standup@example.org
DTSTAMP:20260101T000000Z
RECURRENCE-ID;TZID=Europe/Berlin:20260309T093000
DTSTART;TZID=Europe/Berlin:20260309T140000
DTEND;TZID=Europe/Berlin:20260309T143000
SUMMARY:Standup (moved)
END:VEVENT
BEGIN:VEVENT
UID:holiday@example.org
DTSTAMP:20260101T000000Z
DTSTART;VALUE=DATE:20260304
DTEND;VALUE=DATE:20260305
SUMMARY:Holiday
END:VEVENT
BEGIN:VEVENT
UID:launch@example.org
DTSTAMP:20260101T000000Z
DTSTART;TZID=America/Los_Angeles:20260310T080000
DURATION:PT1H
SUMMARY:Launch
END:VEVENT
BEGIN:VEVENT
UID:later@example.org
DTSTAMP:20260101T000000Z
DTSTART:20260401T120000Z
SUMMARY:After the window
END:VEVENT
END:VCALENDAR
)";

// A zone the file defines itself, under a name no zone database knows.
const char *const vdirItem = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Fenlo tests//EN
BEGIN:VTIMEZONE
TZID:Tokyo Standard Time
BEGIN:STANDARD
DTSTART:16010101T000000
TZOFFSETFROM:+0900
TZOFFSETTO:+0900
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:call@example.org
DTSTAMP:20260101T000000Z
DTSTART;TZID=Tokyo Standard Time:20260305T100000
DTEND;TZID=Tokyo Standard Time:20260305T110000
SUMMARY:Call with Tokyo
LOCATION:https://example.zoom.us/j/123?pwd=x
URL:https://example.org/call
DESCRIPTION:Agenda:\n1. Numbers\, plans
END:VEVENT
END:VCALENDAR
)";

// An event in the window of the tests below (2 March 2026, São Paulo).
QByteArray oneEvent(const QByteArray &uid, const QByteArray &title, const QByteArray &start)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
           "\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n";
}

QByteArray calendarOf(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Fenlo tests//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

const QByteArray goodCalendar =
    calendarOf(oneEvent("good@example.org", "Good", "20260302T130000Z"));

struct Listed
{
    QString title;
    QDateTime start;
    bool allDay;
    bool operator==(const Listed &) const = default;
};

void PrintTo(const Listed &listed, std::ostream *out)
{
    *out << listed.title.toStdString() << " @ "
         << listed.start.toUTC().toString(Qt::ISODate).toStdString()
         << (listed.allDay ? " (all day)" : "");
}

class CalendarFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Local time here is São Paulo's; the events are in Berlin, Los Angeles and Tokyo.
        qputenv("TZ", "America/Sao_Paulo");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        // No desktop calendars: only the files count.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        const QString path = data.filePath("fenlo/calendars/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::optional<StoreAnswer> query(const QDateTime &from, const QDateTime &to)
    {
        const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
        std::optional<StoreAnswer> answer;
        store->query(from, to, [&](StoreAnswer a) { answer = std::move(a); });
        waitUntil([&] { return answer.has_value(); }, 20000);
        return answer;
    }

    static QDateTime at(const char *zone, int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone(zone));
    }

    static QList<Listed> sorted(const QList<StoreEvent> &events)
    {
        QList<Listed> listed;
        for (const StoreEvent &event : events)
            listed.append({event.title, event.start, event.isAllDay});
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Listed &a, const Listed &b) { return a.start < b.start; });
        return listed;
    }

    QTemporaryDir data;
};

} // namespace

TEST_F(CalendarFilesTest, ReadsRecurrencesExceptionsAllDayEventsAndZones)
{
    write("work.ics", workCalendar);
    write("personal/call.ics", vdirItem);
    // A malformed file beside the good ones, another that is not iCalendar at all, a file
    // of another kind and a folder too deep: none of them costs the rest.
    write("broken.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:tomorrow\n\x01\x02garbage");
    write("a-not-a-calendar.ics", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    write("notes.txt", vdirItem);
    write("personal/deeper/hidden.ics", vdirItem);

    const auto answer = query(at("America/Sao_Paulo", 2, 0), at("America/Sao_Paulo", 24, 0));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->granted);
    const QList<Listed> expected = {
        {"Standup", at("Europe/Berlin", 2, 9, 30), false},
        {"Holiday", at("America/Sao_Paulo", 4, 0), true},
        {"Call with Tokyo", at("Asia/Tokyo", 5, 10), false},
        // The exception replaces the 9:30 occurrence that week.
        {"Standup (moved)", at("Europe/Berlin", 9, 14), false},
        // Los Angeles is already on summer time, Berlin not yet.
        {"Launch", at("America/Los_Angeles", 10, 8), false},
        // The week of the 16th is excluded.
        {"Standup", at("Europe/Berlin", 23, 9, 30), false},
    };
    EXPECT_EQ(sorted(answer->events), expected);

    const auto call =
        std::find_if(answer->events.begin(), answer->events.end(),
                     [](const StoreEvent &e) { return e.title == "Call with Tokyo"; });
    ASSERT_NE(call, answer->events.end());
    EXPECT_EQ(call->identifier, "call@example.org");
    EXPECT_EQ(call->location, "https://example.zoom.us/j/123?pwd=x");
    EXPECT_EQ(call->url, "https://example.org/call");
    EXPECT_EQ(call->notes, "Agenda:\n1. Numbers, plans");

    // The occurrences of a repeating event share its identifier.
    for (const StoreEvent &event : answer->events) {
        if (event.title.startsWith("Standup"))
            EXPECT_EQ(event.identifier, "standup@example.org");
    }
}

TEST_F(CalendarFilesTest, AnEventUnderWayAtTheWindowsStartIsListed)
{
    write("work.ics", workCalendar);
    const auto answer = query(at("Europe/Berlin", 2, 9, 45), at("Europe/Berlin", 2, 9, 50));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->events.size(), 1);
    EXPECT_EQ(answer->events[0].start, at("Europe/Berlin", 2, 9, 30));
}

TEST_F(CalendarFilesTest, WithoutAFolderNothingCanBeRead)
{
    const auto answer = query(at("Europe/Berlin", 2, 0), at("Europe/Berlin", 24, 0));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->granted);
    EXPECT_TRUE(answer->events.isEmpty());
}

TEST_F(CalendarFilesTest, AFileNestedTooDeepIsSkippedAndTheOthersAreRead)
{
    // 300,000 components inside one another, under the size limit: libical would free them
    // recursively until the stack overflowed.
    const int depth = 300000;
    write("a-nested.ics", "BEGIN:VCALENDAR\r\n" + QByteArray("BEGIN:VEVENT\r\n").repeated(depth) +
                              QByteArray("END:VEVENT\r\n").repeated(depth) + "END:VCALENDAR\r\n");
    write("b-good.ics", goodCalendar);

    const auto answer = query(at("America/Sao_Paulo", 2, 0), at("America/Sao_Paulo", 4, 0));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->granted);
    EXPECT_EQ(sorted(answer->events),
              QList<Listed>({{"Good", at("America/Sao_Paulo", 2, 10), false}}));
}

TEST_F(CalendarFilesTest, FilesThatCostTooMuchTimeTakeOnlyTheirShare)
{
    // An event, then 300 rules that step a minute at a time from a year before the window:
    // about a minute of work, given up at the file's share of the time.
    QByteArray minutely = oneEvent("early@example.org", "Early", "20260302T120000Z");
    for (int i = 0; i < 300; ++i)
        minutely += "BEGIN:VEVENT\r\nUID:minutely-" + QByteArray::number(i) +
                    "@example.org\r\nDTSTART;TZID=Europe/Berlin:20250101T000000\r\n"
                    "RRULE:FREQ=MINUTELY;COUNT=1000000\r\nSUMMARY:Every minute\r\nEND:VEVENT\r\n";
    write("a-minutely.ics", calendarOf(minutely));
    // A rule every second that only February matches: libical looks for its next start for
    // longer than the reader has, in one call; the process reading it is stopped.
    write("b-february.ics",
          calendarOf("BEGIN:VEVENT\r\nUID:february@example.org\r\n"
                     "DTSTART;TZID=Europe/Berlin:20260301T000000\r\n"
                     "RRULE:FREQ=SECONDLY;BYMONTH=2\r\nSUMMARY:February\r\nEND:VEVENT\r\n"));
    write("c-good.ics", goodCalendar);

    // As the tab sees it.
    const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
    FakeClock clock;
    CalendarService service(*store, clock);
    service.setWallClock([] { return at("America/Sao_Paulo", 2, 8); });
    QElapsedTimer timer;
    timer.start();
    service.load();
    ASSERT_TRUE(waitUntil([&] { return service.events().size() == 2; }, 20000));
    EXPECT_FALSE(service.denied());
    EXPECT_EQ(service.events()[0].title, "Early");
    EXPECT_EQ(service.events()[1].title, "Good");
    EXPECT_EQ(service.events()[1].start, at("America/Sao_Paulo", 2, 10));
    // Within the reader's own time limit.
    EXPECT_LT(timer.elapsed(), 12000);
}
