// SPDX-License-Identifier: GPL-3.0-or-later
// What one accepted calendar load costs with 500 events in each source (iCalendar files and a
// real Evolution Data Server on a private bus, in a home of its own): the time until the
// answer, the main thread's share of it, the reader program's peak memory, and the resident
// memory of the process holding the store before and after loads.
// Run: build/benchmarks/calendar-load [loads]
#include "platform/linux/CalendarReader.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <libecal/libecal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include <sys/resource.h>

namespace {

// Generates one set of synthetic events, differing only in UID prefix, for a .ics file and for the
// registry's built-in calendar, then queries a single store repeatedly for wall time, main thread
// CPU and memory. The order in main matters: the environment is redirected first, then the bus
// starts and its address is exported, then both sources are filled, and only then is the store
// created. Each load runs in an event loop that its own answer ends, so loads don't overlap. Idle
// memory is read before the first query.
constexpr int eventsPerSource = 500;

QByteArray icalTime(const QDateTime &time)
{
    // The quoted Z is a literal, so the time has to be converted to UTC first: 14:30 at UTC+2 is
    // written as 123000Z.
    return time.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
}

// Events spread over the window, one in ten repeating daily, one in five with a meeting link.
QByteArray eventText(const QString &source, int i, const QDateTime &now)
{
    // Starts are 150 s apart from ten minutes after now: event 499 begins 75,450 s, or nearly 21
    // hours, ahead, inside the queried window at whatever hour the run begins. Each lasts 1800 s,
    // so about twelve overlap at a time.
    const QDateTime start = now.addSecs(600 + qint64(i) * 150);
    QByteArray text = "BEGIN:VEVENT\r\nUID:" + source.toLatin1() + "-" + QByteArray::number(i) +
                      "@bench\r\nDTSTAMP:" + icalTime(now) + "\r\nDTSTART:" + icalTime(start) +
                      "\r\nDTEND:" + icalTime(start.addSecs(1800)) + "\r\nSUMMARY:Event " +
                      QByteArray::number(i) +
                      "\r\nDESCRIPTION:Agenda\\, notes and a longer text that invitations "
                      "carry\\, repeated a few times to look real.\r\n";
    if (i % 5 == 0)
        text += "LOCATION:https://example.zoom.us/j/" + QByteArray::number(1000000 + i) + "\r\n";
    // Multiples of ten are multiples of five too, so a repeating event also has a link. The third
    // occurrence falls beyond the window; whether the second falls inside depends on the time of
    // day.
    if (i % 10 == 0)
        text += "RRULE:FREQ=DAILY;COUNT=3\r\n";
    return text + "END:VEVENT\r\n";
}

double megabytes(const char *file, const QByteArray &key)
{
    QFile status(QString("/proc/self/%1").arg(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps Pss from matching Pss_Anon. A line such as "VmRSS: 20480 kB" is cut to
        // 20480 and gives 20.0; a missing file or key gives -1.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Counts the calling thread alone, so work in other threads or processes is left out; only the
// difference between two readings means anything.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool fillDesktopCalendar(const QDateTime &now)
{
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry)
        return false;
    ESource *source = e_source_registry_ref_builtin_calendar(registry);
    EClient *client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                guint32(-1), nullptr, &error);
    bool ok = client;
    if (client) {
        GSList *components = nullptr;
        for (int i = 0; i < eventsPerSource; ++i)
            components = g_slist_prepend(
                components, i_cal_component_new_from_string(eventText("eds", i, now).constData()));
        GSList *uids = nullptr;
        ok = e_cal_client_create_objects_sync(E_CAL_CLIENT(client), components,
                                              E_CAL_OPERATION_FLAG_NONE, &uids, nullptr, &error);
        g_slist_free_full(uids, g_free);
        g_slist_free_full(components, g_object_unref);
        g_object_unref(client);
    }
    g_clear_error(&error);
    g_object_unref(source);
    g_object_unref(registry);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number gives 0 and is raised to 1, so the result lists below are not empty
    // when first() and last() are taken.
    const int loads = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir home;
    const QString runtime = home.filePath("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<const char *, QString> variables[] = {
        {"HOME", home.path()},
        {"XDG_CONFIG_HOME", home.filePath("config")},
        {"XDG_DATA_HOME", home.filePath("data")},
        {"XDG_CACHE_HOME", home.filePath("cache")},
        {"XDG_RUNTIME_DIR", runtime},
        {"GSETTINGS_BACKEND", "memory"},
    };
    // Child processes inherit the environment as it is when they start, so this comes before the
    // bus.
    for (const auto &[name, value] : variables)
        qputenv(name, value.toLocal8Bit());
    PrivateBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "could not start dbus-daemon\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime end = QDateTime(now.date().addDays(2), QTime(0, 0));
    QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    for (int i = 0; i < eventsPerSource; ++i)
        calendar += eventText("file", i, now);
    calendar += "END:VCALENDAR\r\n";
    QDir().mkpath(home.filePath("data/fenlo/calendars"));
    QFile file(home.filePath("data/fenlo/calendars/bench.ics"));
    if (!file.open(QIODevice::WriteOnly) || file.write(calendar) != calendar.size())
        return 1;
    file.close();
    if (!fillDesktopCalendar(now)) {
        std::fprintf(stderr, "could not write the desktop calendar\n");
        return 1;
    }

    const auto store = createCalendarReaderStore(FENLO_CALENDAR_READER);
    const double rssIdle = megabytes("status", "VmRSS");
    const double pssIdle = megabytes("smaps_rollup", "Pss");
    // What the waiting itself costs the main thread, to tell it from the load's share.
    {
        QEventLoop loop;
        const double before = threadCpuMs();
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("main thread idle     %.1f ms CPU in 1 s\n", threadCpuMs() - before);
    }
    std::printf("%d events in each source, window now to the end of tomorrow, %d loads:\n",
                eventsPerSource, loads);
    QList<double> wall;
    QList<double> mainThread;
    int listed = 0;
    for (int i = 0; i < loads; ++i) {
        std::optional<StoreAnswer> answer;
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        QEventLoop loop;
        // The lambda refers to locals of this pass, which exec() keeps alive until the answer. It
        // has to be called from the event loop: a quit() before exec() has no effect.
        store->query(now, end, [&](StoreAnswer a) {
            answer = std::move(a);
            loop.quit();
        });
        loop.exec();
        wall.append(timer.nsecsElapsed() / 1e6);
        mainThread.append(threadCpuMs() - cpuBefore);
        listed = answer->granted ? answer->events.size() : -1;
    }
    std::printf("  events listed        %d\n", listed);
    std::printf("  first load           %.0f ms until the answer\n", wall.first());
    // The first load stays in place, out of the later loads' median; with one load the range is
    // empty.
    std::sort(wall.begin() + 1, wall.end());
    std::sort(mainThread.begin(), mainThread.end());
    // With 5 loads the later ones sit at 1 to 4 and index 3 is taken, the upper of the two middle
    // values.
    if (loads > 1)
        std::printf("  later loads          %.0f ms median until the answer\n",
                    wall[1 + (loads - 1) / 2]);
    std::printf("  main thread          %.1f ms CPU median per load (%.1f ms most)\n",
                mainThread[loads / 2], mainThread.last());
    // Covers only children that have ended and been waited for, and ru_maxrss is the largest
    // single one, in KiB, not a sum.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("  reader program       %.1f MB peak resident\n", children.ru_maxrss / 1024.0);
    std::printf("  store's process      %.1f MB resident idle, %.1f MB after the loads\n", rssIdle,
                megabytes("status", "VmRSS"));
    std::printf("                       %.1f MB proportional idle, %.1f MB after the loads\n",
                pssIdle, megabytes("smaps_rollup", "Pss"));
    return 0;
}
