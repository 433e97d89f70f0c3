// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's calendars: a real Evolution Data Server on a private session bus, in a home
// of the test's own, holding events written through libecal, read by the real store.
#include "calendar/reader/DesktopCalendars.h"
#include "platform/linux/CalendarReader.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <libecal/libecal.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace {

// Runs the real calendar reader against a real Evolution Data Server and checks what it lists.
// SetUp() points the environment at a temporary home and starts a private bus; createEvents()
// writes these three events through libecal; the tests then query a store and wait for its answer.
// Between 2 and 10 March 2026 the three make four entries, as the weekly one falls on both
// Mondays. Whether the services run is judged by the names on the bus, and a plain test at the end
// checks the source files that decide whether to ask them.
const char *const events[] = {
    R"(BEGIN:VEVENT
UID:zoom-review@example.org
DTSTART:20260305T150000Z
DTEND:20260305T160000Z
SUMMARY:Design review
LOCATION:Zoom https://us02web.zoom.us/j/85512345678?pwd=abc
END:VEVENT)",
    R"(BEGIN:VEVENT
UID:offsite@example.org
DTSTART;VALUE=DATE:20260306
DTEND;VALUE=DATE:20260307
SUMMARY:Offsite
END:VEVENT)",
    R"(BEGIN:VEVENT
UID:one-on-one@example.org
DTSTART;TZID=Europe/Madrid:20260302T090000
DTEND;TZID=Europe/Madrid:20260302T093000
RRULE:FREQ=WEEKLY;BYDAY=MO
SUMMARY:One-on-one
URL:https://meet.google.com/abc-defg-hij
DESCRIPTION:Weekly
END:VEVENT)",
};

// Each test gets its own home and bus, so no events or running services carry over from the one
// before.
class DesktopCalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bus hands its environment to the services it starts, so the home comes first.
        const QString runtime = home.filePath("runtime");
        QDir().mkpath(runtime);
        // A runtime directory must be accessible to its owner only; programs that use it may
        // reject one with wider permissions.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Besides the folders, the settings are kept in memory, away from the user's own, and the
        // zone is fixed to Madrid so that dates without a zone begin at the midnight that at()
        // gives.
        const std::pair<const char *, QString> variables[] = {
            {"HOME", home.path()},
            {"XDG_CONFIG_HOME", home.filePath("config")},
            {"XDG_DATA_HOME", home.filePath("data")},
            {"XDG_CACHE_HOME", home.filePath("cache")},
            {"XDG_RUNTIME_DIR", runtime},
            {"GSETTINGS_BACKEND", "memory"},
            {"TZ", "Europe/Madrid"},
        };
        for (const auto &[name, value] : variables)
            qputenv(name, value.toLocal8Bit());
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        // Clients in this process, libecal among them, find the session bus through this variable.
        // It can be set only now, because the address is known once the bus has started.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
    }

    // Ends the bus, and the services with it, while the home they write to still exists.
    void TearDown() override { bus.reset(); }

    // Writes the events into the desktop's own "Personal" calendar.
    void createEvents()
    {
        GError *error = nullptr;
        ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
        ASSERT_TRUE(registry) << (error ? error->message : "");
        ESource *source = e_source_registry_ref_builtin_calendar(registry);
        // The -1 tells libecal not to wait until the backend reports itself connected.
        EClient *client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                    guint32(-1), nullptr, &error);
        ASSERT_TRUE(client) << (error ? error->message : "");
        for (const char *text : events) {
            ICalComponent *event = i_cal_component_new_from_string(text);
            ASSERT_TRUE(event);
            gchar *uid = nullptr;
            EXPECT_TRUE(e_cal_client_create_object_sync(
                E_CAL_CLIENT(client), event, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error))
                << (error ? error->message : "");
            // GLib expects the error to be null when it is passed to a call, so one left from this
            // event must be freed before the next is written.
            g_clear_error(&error);
            // The call hands over a newly allocated string, which is not needed here because the
            // events bring their own UIDs.
            g_free(uid);
            g_object_unref(event);
        }
        g_object_unref(client);
        g_object_unref(source);
        g_object_unref(registry);
    }

    // Declared before the bus, so that even without TearDown() the folder would be removed after
    // the bus is gone.
    QTemporaryDir home;
    std::unique_ptr<PrivateBus> bus;
};

// The names Evolution Data Server's services hold on the test's bus.
QStringList evolutionNames(const QString &busAddress)
{
    // A named connection of its own, closed by that name below. The shared session connection
    // would stay with the first bus it reached, while one test here changes buses.
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, "names");
    // Lists only names that are held at the moment. A service that the bus could start on demand
    // is missing until something starts it.
    const QStringList names = connection.interface()->registeredServiceNames().value();
    QDBusConnection::disconnectFromBus("names");
    return names.filter("org.gnome.evolution");
}

// A time on a day of March 2026 in Madrid, which is one hour ahead of UTC on the days used here,
// as summer time begins on the 29th.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Madrid"));
}

} // namespace

TEST_F(DesktopCalendarTest, ListsTheEventsOfTheDesktopsCalendars)
{
    createEvents();

    const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
    std::optional<StoreAnswer> answer;
    // From the start of Monday 2 March to the start of Tuesday 10 March, so both Mondays lie
    // inside.
    store->query(at(2, 0), at(10, 0), [&](StoreAnswer a) { answer = std::move(a); });
    // The wait is long because the first query may have to start the services.
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(answer->granted);

    QList<StoreEvent> listed = answer->events;
    // Sorted here, so that the checks by index do not rely on the order in which the store lists
    // events.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const StoreEvent &a, const StoreEvent &b) { return a.start < b.start; });
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(listed[0].title, "One-on-one");
    EXPECT_EQ(listed[0].start, at(2, 9));
    EXPECT_EQ(listed[0].url, "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(listed[0].notes, "Weekly");
    EXPECT_EQ(listed[1].title, "Design review");
    // Written as 15:00 UTC, which is 16:00 in Madrid.
    EXPECT_EQ(listed[1].start, at(5, 16));
    EXPECT_EQ(listed[1].identifier, "zoom-review@example.org");
    EXPECT_EQ(listed[1].location, "Zoom https://us02web.zoom.us/j/85512345678?pwd=abc");
    EXPECT_FALSE(listed[1].isAllDay);
    EXPECT_EQ(listed[2].title, "Offsite");
    // Given as a date alone, so it has to start at local midnight.
    EXPECT_EQ(listed[2].start, at(6, 0));
    EXPECT_TRUE(listed[2].isAllDay);
    EXPECT_EQ(listed[3].title, "One-on-one");
    EXPECT_EQ(listed[3].start, at(9, 9));
    // Both occurrences carry the identifier of their series; only their starts tell them apart.
    EXPECT_EQ(listed[3].identifier, listed[0].identifier);
}

TEST_F(DesktopCalendarTest, TheDesktopsCalendarsAreReadWhateverTheFilesCost)
{
    createEvents();
    // A file whose one rule keeps libical searching for longer than the reader has.
    const QString folder = home.filePath("data/fenlo/calendars");
    // The reader's own folder for files, below the XDG_DATA_HOME that SetUp() has set.
    QDir().mkpath(folder);
    QFile file(folder + "/every-second.ics");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The rule asks for every second of February but starts on 1 March, so its first match is 337
    // days away, about 29 million steps of one second. Nothing of it falls into the window either.
    file.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:february@example.org\r\n"
               "DTSTART;TZID=Europe/Madrid:20260301T000000\r\n"
               "RRULE:FREQ=SECONDLY;BYMONTH=2\r\nSUMMARY:February\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    // Closing writes out what is still buffered, so the reader finds the whole file.
    file.close();

    const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
    std::optional<StoreAnswer> answer;
    store->query(at(2, 0), at(10, 0), [&](StoreAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(answer->granted);
    QStringList titles;
    for (const StoreEvent &event : answer->events)
        titles << event.title;
    titles.sort();
    // The same four entries as without the file: the time spent on it must not cost the desktop's
    // calendars their turn.
    EXPECT_EQ(titles.join(", ").toStdString(), "Design review, Offsite, One-on-one, One-on-one");
}

// Asking for the desktop's calendars starts Evolution Data Server's services: not on a desktop
// that never set one up, and where one is set up, only then.
TEST_F(DesktopCalendarTest, EvolutionIsStartedOnlyForACalendarSetUpInIt)
{
    const auto query = [] {
        // Each query gets a new store, so the second one below has to look at the sources afresh.
        const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
        std::optional<StoreAnswer> answer;
        store->query(at(2, 0), at(10, 0), [&](StoreAnswer a) { answer = std::move(a); });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 30000));
        return answer.value_or(StoreAnswer{});
    };
    // This has to come first: once the services have been started, their names would hide whether
    // this query started them.
    EXPECT_FALSE(query().granted) << "no calendar anywhere";
    EXPECT_EQ(evolutionNames(bus->address()), QStringList());

    const QString sources = home.filePath("config/evolution/sources");
    QDir().mkpath(sources);
    QFile work(sources + "/work.source");
    ASSERT_TRUE(work.open(QIODevice::WriteOnly));
    // A local calendar that is turned on, described as Evolution keeps its sources. It holds no
    // events: being set up is enough for access to be granted.
    work.write("[Data Source]\nDisplayName=Work\nEnabled=true\nParent=local-stub\n\n"
               "[Calendar]\nBackendName=local\n");
    work.close();
    EXPECT_TRUE(query().granted);
    // The names appear only now, so it was the query with a calendar set up that started the
    // services.
    EXPECT_NE(evolutionNames(bus->address()), QStringList());
}

// Events in the built-in "Personal" calendar, with Evolution Data Server not running (it is
// started on demand outside GNOME): its file alone is reason to ask.
TEST_F(DesktopCalendarTest, TheBuiltInCalendarsEventsAreReadWithTheServiceStopped)
{
    createEvents();
    // The events stay behind in the home, which the next bus's services will use too.
    bus.reset(); // the services go with their bus
    bus = std::make_unique<PrivateBus>();
    ASSERT_TRUE(bus->isRunning());
    // The new bus has an address of its own; the old one in the variable leads nowhere now.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
    // Makes sure that the events below can only come from services started by the query itself.
    ASSERT_EQ(evolutionNames(bus->address()), QStringList());

    const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
    std::optional<StoreAnswer> answer;
    store->query(at(2, 0), at(10, 0), [&](StoreAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(answer->granted);
    EXPECT_EQ(answer->events.size(), 4);
}

TEST(DesktopCalendarSources, OnlyAnEnabledCalendarOrAnAccountWithCalendarsCounts)
{
    // A missing Enabled line counts as on, as the first case shows. An account counts by its
    // CalendarEnabled line, and an address book does not count even when it is enabled. The last
    // text is a little over 100 KiB, padded with one long comment line.
    const struct
    {
        const char *what;
        QByteArray text;
        bool counts;
    } cases[] = {
        {"calendar", "[Data Source]\nDisplayName=Work\n\n[Calendar]\nBackendName=local\n", true},
        {"calendar turned off", "[Data Source]\nEnabled=false\n\n[Calendar]\n", false},
        {"address book", "[Data Source]\nEnabled=true\n\n[Address Book]\n", false},
        {"account with calendars", "[Data Source]\n\n[Collection]\nCalendarEnabled=true\n", true},
        {"account without", "[Data Source]\n\n[Collection]\nCalendarEnabled=false\n", false},
        {"not a key file", "\x01\x02[Calendar", false},
        {"too long to be one", "[Calendar]\n" + QByteArray(100 * 1024, '#'), false},
    };
    for (const auto &c : cases) {
        // A new folder for each case, so that a source from an earlier one cannot decide the
        // result.
        QTemporaryDir folder;
        QFile file(folder.filePath("one.source"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        EXPECT_EQ(DesktopCalendars::hasEnabledCalendar(folder.path()), c.counts) << c.what;
    }
    // A folder that does not exist is no error; it simply holds no calendar, as on a desktop where
    // Evolution was never used.
    EXPECT_FALSE(DesktopCalendars::hasEnabledCalendar("/no/such/folder"));
}
