// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the next events from a store the test answers, on a clock it steps: the minute between
// loads, the window, the order and cut, the ids, and the meeting links.
#include "calendar/CalendarService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QUuid>

void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << url.toEncoded().toStdString();
}

namespace {

// Sets only what ordering, titles and ids depend on; location, url, notes and isAllDay keep their
// defaults until a test sets them.
StoreEvent event(const QString &identifier, const QString &title, const QDateTime &start)
{
    StoreEvent made;
    made.identifier = identifier;
    made.title = title;
    made.start = start;
    return made;
}

class CalendarServiceTest : public ::testing::Test
{
protected:
    CalendarServiceTest()
    {
        // The lambda reads wallNow at each call, so a test changes the date by assigning the
        // member, without setting the clock again.
        service.setWallClock([this] { return wallNow; });
    }

    // Keeps the service's own order, so comparing this list checks the sorting and the cut as well
    // as the titles.
    QStringList titles() const
    {
        QStringList list;
        for (const EventItem &item : service.events())
            list << item.title;
        return list;
    }

    QDateTime wallNow{QDate(2026, 1, 14), QTime(9, 0)};
    // Store and clock come before the service because it is built from them: members are
    // constructed in this order and destroyed in reverse, so the service goes first.
    FakeCalendarStore store;
    FakeClock clock;
    CalendarService service{store, clock};
};

} // namespace

TEST_F(CalendarServiceTest, LoadsAtMostOnceAMinuteCountedFromTheAcceptedLoad)
{
    // No query is answered in this test, so the list's size is the number of accepted loads.
    service.load();
    EXPECT_EQ(store.queries.size(), 1);
    clock.t += 30;
    service.load();
    EXPECT_EQ(store.queries.size(), 1) << "30 s after the first";
    clock.t += 30;
    service.load();
    // Exactly 60 s is still too soon: the gap has to be longer than a minute.
    EXPECT_EQ(store.queries.size(), 1) << "60 s after the first";
    clock.t += 1;
    // The ignored calls at 30 s and 60 s did not restart the minute, or this one, 1 s after the
    // last of them, would be ignored too.
    service.load();
    EXPECT_EQ(store.queries.size(), 2) << "61 s after the first";
    // Now 120 s after the first load but 59 s after the second: the minute is counted from the
    // latest accepted load.
    clock.t += 59;
    service.load();
    EXPECT_EQ(store.queries.size(), 2) << "59 s after the second";
}

TEST_F(CalendarServiceTest, RefusalEmptiesTheEventsAndTheNextLoadAfterAMinuteAsksAgain)
{
    QSignalSpy denied(&service, &CalendarService::deniedChanged);
    QSignalSpy events(&service, &CalendarService::eventsChanged);
    service.load();
    store.answer({true, {event("a", "Standup", wallNow.addSecs(600))}});
    EXPECT_FALSE(service.denied());
    EXPECT_EQ(titles(), QStringList{"Standup"});

    clock.t += 61;
    service.load();
    // The refusal carries an event on purpose, so the empty list below comes from the refusal
    // itself and not from an empty answer.
    store.answer({false, {event("a", "Standup", wallNow.addSecs(600))}});
    EXPECT_TRUE(service.denied());
    EXPECT_TRUE(service.events().isEmpty()) << "a refusal lists nothing";
    // One signal for two answers: the first grant left denied() at false, so there was nothing to
    // announce. The events changed both times, from none to one and back to none.
    EXPECT_EQ(denied.size(), 1);
    EXPECT_EQ(events.size(), 2);

    // Refused again within the minute: not even asked.
    clock.t += 30;
    // A refused answer uses up the minute like a granted one. The earlier queries left the list
    // when they were answered, so an empty list here means no new query.
    service.load();
    EXPECT_TRUE(store.queries.isEmpty());

    // Granted in the meantime: the next accepted load picks it up.
    clock.t += 31;
    // 30 + 31 = 61 s after the load that was refused.
    service.load();
    store.answer({true, {event("b", "Review", wallNow.addSecs(900))}});
    EXPECT_FALSE(service.denied());
    EXPECT_EQ(titles(), QStringList{"Review"});
    EXPECT_EQ(denied.size(), 2);
}

TEST_F(CalendarServiceTest, WindowRunsFromNowToTheMidnightThatEndsTomorrow)
{
    // The end depends on the date alone: 14 January gives 16 January 0:00 at 23:30 as well as at
    // 0:00, so the window is between one and two days long. The last case carries the sum over the
    // end of a year.
    const struct
    {
        QDateTime now;
        QDateTime end;
    } cases[] = {
        {{QDate(2026, 1, 14), QTime(23, 30)}, {QDate(2026, 1, 16), QTime(0, 0)}},
        {{QDate(2026, 1, 14), QTime(0, 0)}, {QDate(2026, 1, 16), QTime(0, 0)}},
        {{QDate(2026, 1, 14), QTime(9, 41, 7)}, {QDate(2026, 1, 16), QTime(0, 0)}},
        {{QDate(2026, 12, 31), QTime(12, 0)}, {QDate(2027, 1, 2), QTime(0, 0)}},
    };
    for (const auto &c : cases) {
        wallNow = c.now;
        // Each round has to get past the once-a-minute limit, as all of them share one service.
        clock.t += 61;
        service.load();
        ASSERT_EQ(store.queries.size(), 1);
        // The start is the clock's reading as it stands, with the 7 seconds of 9:41:07 and no
        // rounding.
        EXPECT_EQ(store.queries[0].from, c.now);
        EXPECT_EQ(store.queries[0].to, c.end) << c.now.toString().toStdString();
        // Answering takes the query out of the list, which lets the next round expect exactly one
        // again.
        store.answer({true, {}});
    }
    // At 23:30 that is a day and a half hour away (no clock change falls in mid January).
    const QDateTime late(QDate(2026, 1, 14), QTime(23, 30));
    // 1800 s to the coming midnight, then the 24 hours of 15 January.
    EXPECT_EQ(late.secsTo(CalendarService::windowEnd(late)), 24 * 3600 + 1800);
}

TEST_F(CalendarServiceTest, KeepsTheSixEarliestWithEqualStartsInTheStoresOrder)
{
    const QDateTime t = wallNow;
    service.load();
    // Ten events, out of order. Cutting before sorting would keep the first six given and lose
    // "under way", which comes ninth. The three at 3 hours differ only in title and id, so a sort
    // that is not stable could swap them. Those at 5, 6, 8 and 9 hours fall off the end.
    store.answer({true,
                  {
                      event("1", "at 5", t.addSecs(5 * 3600)),
                      event("2", "at 1", t.addSecs(3600)),
                      event("3", "at 3 first", t.addSecs(3 * 3600)),
                      event("4", "at 8", t.addSecs(8 * 3600)),
                      event("5", "at 3 second", t.addSecs(3 * 3600)),
                      event("6", "at 2", t.addSecs(2 * 3600)),
                      event("7", "at 3 third", t.addSecs(3 * 3600)),
                      event("8", "at 9", t.addSecs(9 * 3600)),
                      event("9", "under way", t.addSecs(-1800)),
                      event("10", "at 6", t.addSecs(6 * 3600)),
                  }});
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas would split the list into several macro arguments.
    EXPECT_EQ(titles(), (QStringList{"under way", "at 1", "at 2", "at 3 first", "at 3 second",
                                     "at 3 third"}));
}

TEST_F(CalendarServiceTest, ItemsCarryTheEventsFieldsWithTitlesForUntitledOnes)
{
    // Starts at midnight, nine hours before wallNow, and so sorts ahead of the two events that are
    // still to come.
    StoreEvent allDay = event("day", "Offsite", wallNow.date().startOfDay());
    allDay.isAllDay = true;
    StoreEvent meeting = event("m", "", wallNow.addSecs(60));
    meeting.location = "https://zoom.us/j/1";
    // A null title here and an empty one in the meeting above: both have to end up as "Untitled".
    StoreEvent unnamed = event("u", QString(), wallNow.addSecs(120));
    StoreEvent noStart = event("x", "No start", QDateTime());
    service.load();
    store.answer({true, {allDay, meeting, unnamed, noStart}});

    ASSERT_EQ(service.events().size(), 3) << "an event without a start has no place";
    const EventItem &first = service.events()[0];
    EXPECT_EQ(first.title, "Offsite");
    EXPECT_TRUE(first.isAllDay);
    EXPECT_EQ(first.start, allDay.start);
    EXPECT_FALSE(first.joinURL);
    EXPECT_EQ(service.events()[1].title, "Untitled");
    EXPECT_EQ(service.events()[1].joinURL, QUrl("https://zoom.us/j/1"));
    EXPECT_EQ(service.events()[2].title, "Untitled");

    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    // The same untitled event is loaded again, now with the translator installed.
    clock.t += 61;
    service.load();
    store.answer({true, {unnamed}});
    EXPECT_EQ(service.events()[0].title, QString::fromUtf8("Sin título"));
    // An installed translator applies to the whole application, so later tests would see Spanish
    // titles if it stayed.
    QCoreApplication::removeTranslator(&spanish);
}

TEST_F(CalendarServiceTest, IdsJoinTheIdentifierAndTheStartInSeconds)
{
    const qint64 second = 1700000000;
    // The start is written in seconds with at least one decimal and no trailing zeros after it:
    // 250 ms gives .25, 5 ms gives .005, a whole second gives .0. In "E1--0.5" the first dash is
    // the separator and the second the sign of a start before 1970.
    const struct
    {
        const char *identifier;
        qint64 msecs;
        const char *id;
    } cases[] = {
        {"E1", second * 1000, "E1-1700000000.0"},
        {"E1", second * 1000 + 250, "E1-1700000000.25"},
        {"E1", second * 1000 + 5, "E1-1700000000.005"},
        {"E1", 0, "E1-0.0"},
        {"E1", -500, "E1--0.5"},
        {"a-b:c", second * 1000 + 100, "a-b:c-1700000000.1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CalendarService::eventId(c.identifier, QDateTime::fromMSecsSinceEpoch(c.msecs)),
                  c.id);
    }

    // Two occurrences of one repeating event.
    const QDateTime monday = QDateTime::fromSecsSinceEpoch(second);
    // Both share the identifier, so only the start keeps their ids apart.
    EXPECT_NE(CalendarService::eventId("weekly", monday),
              CalendarService::eventId("weekly", monday.addDays(7)));

    // No identifier: a random one of its own each time.
    for (const QString &absent : {QString(), QString("")}) {
        const QString a = CalendarService::eventId(absent, monday);
        const QString b = CalendarService::eventId(absent, monday);
        EXPECT_NE(a, b);
        EXPECT_TRUE(a.endsWith("-1700000000.0"));
        // A UUID without braces is 36 characters long, which leaves the start as the rest of the
        // id.
        EXPECT_FALSE(QUuid::fromString(a.left(36)).isNull()) << a.toStdString();
    }
}

TEST_F(CalendarServiceTest, AnswerForAServiceThatIsGoneIsDropped)
{
    auto gone = std::make_unique<CalendarService>(store, clock);
    gone->load();
    gone.reset();
    // The store still holds the query of the destroyed service. Its callback must notice that and
    // do nothing; the test passes by getting through this call without a crash.
    store.answer({true, {event("a", "Standup", QDateTime::currentDateTime())}});
    SUCCEED();
}

TEST(MeetingLinkTest, FirstMeetingLinkOfUrlThenLocationThenNotes)
{
    const struct
    {
        const char *url;
        const char *location;
        const char *notes;
        const char *join; // empty: none
    } cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {nullptr, "Room 4", "Agenda attached", ""},
        // An ordinary link in the location does not hide the meeting in the notes.
        {nullptr, "https://example.com/room-4", "Join: https://meet.google.com/abc-defg-hij",
         "https://meet.google.com/abc-defg-hij"},
        {"https://zoom.us/j/1", "https://teams.microsoft.com/l/x", "https://webex.com/m",
         "https://zoom.us/j/1"},
        {"https://example.com/", "https://teams.live.com/meet/9", "https://zoom.us/j/2",
         "https://teams.live.com/meet/9"},
        // Within a text the earliest meeting link wins.
        {nullptr, nullptr,
         "Notes https://example.com then https://webex.com/meet/ann or zoom.us/j/3",
         "https://webex.com/meet/ann"},
        {nullptr, "zoom.us/j/3 or https://meet.google.com/x", nullptr, "https://zoom.us/j/3"},
        // Subdomains in any case; the text's own case is kept beyond the host.
        {nullptr, "https://US02WEB.Zoom.Us/j/81?pwd=AbC", nullptr,
         "https://us02web.zoom.us/j/81?pwd=AbC"},
        {nullptr, "www.webex.com/meet/Ann", nullptr, "https://www.webex.com/meet/Ann"},
        {nullptr, "(https://company.webex.com/join/Ann).", nullptr,
         "https://company.webex.com/join/Ann"},
        // Look-alikes.
        {nullptr, "https://notzoom.us/j/1", nullptr, ""},
        {nullptr, "https://zoom.us.evil.example/j/1", nullptr, ""},
        {nullptr, "https://zoom.us@evil.example/j/1", nullptr, ""},
        {nullptr, "https://evil.example/?u=zoom.us/j/1", nullptr, ""},
        {nullptr, "https://evil.example\\@zoom.us/j/1", nullptr, ""},
        {nullptr, "https://meet.google.com.evil.example/x", nullptr, ""},
        {nullptr, "https://zoomXus/j/1", nullptr, ""},
        // Only web links join.
        {nullptr, "ftp://zoom.us/j/1 zoommtg://zoom.us/join?confno=1", nullptr, ""},
        {nullptr, "ann@zoom.us", nullptr, ""},
    };
    for (const auto &c : cases) {
        StoreEvent e;
        e.start = QDateTime::currentDateTime();
        e.url = c.url ? QString::fromUtf8(c.url) : QString();
        e.location = c.location ? QString::fromUtf8(c.location) : QString();
        e.notes = c.notes ? QString::fromUtf8(c.notes) : QString();
        const std::optional<QUrl> join = CalendarService::meetingURL(e);
        const std::string what = (e.url + " | " + e.location + " | " + e.notes).toStdString();
        if (*c.join) {
            // Stops the test here, since the next line reads the value inside the optional.
            ASSERT_TRUE(join) << what;
            EXPECT_EQ(join->toString(), QString::fromUtf8(c.join)) << what;
        } else {
            // The message is built only when the check fails, which is when join holds a value to
            // print.
            EXPECT_FALSE(join) << what << " gave " << join->toString().toStdString();
        }
    }
}

TEST(MeetingLinkTest, HostsMatchEqualOrAsSubdomainsInAnyCase)
{
    // A longer host counts only if a dot stands before the known name: "acme.webex.com" does,
    // "xwebex.com" does not. The parent of a known host, such as "google.com" or "live.com", does
    // not count either.
    const struct
    {
        const char *host;
        bool meeting;
    } cases[] = {
        {"meet.google.com", true},
        {"MEET.GOOGLE.COM", true},
        {"zoom.us", true},
        {"us02web.zoom.us", true},
        {"a.b.Zoom.US", true},
        {"teams.microsoft.com", true},
        {"teams.live.com", true},
        {"webex.com", true},
        {"acme.webex.com", true},
        {"notzoom.us", false},
        {"zoom.us.evil.example", false},
        {"google.com", false},
        {"meet.google.co", false},
        {"live.com", false},
        {"", false},
        {"zoom", false},
        {"xwebex.com", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalendarService::isMeetingHost(QString::fromUtf8(c.host)), c.meeting) << c.host;
}
