// Fenlo's calendar reader: prints the events of the user's calendars that overlap a window as
// JSON lines, then one line counting the calendars it could read, and exits. It runs as a
// program of its own so that the calendar libraries never live in Fenlo's resident process.
//   fenlo-calendar-reader --from=MS --to=MS [--time-limit=MS]
// Times are milliseconds since 1970. Within the time limit it always ends with the closing
// line, saying what it had read by then.
#include "calendar/reader/CalendarFiles.h"
#include "calendar/reader/DesktopCalendars.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {

// A runaway calendar must not flood Fenlo; it reads this many lines and more, but no more.
constexpr int maxEvents = 10000;

// Writes lines to standard output whole and in order, from the reading thread and from the
// watchdog; after the closing line nothing more is written.
class Output
{
public:
    void event(const Occurrence &occurrence)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_events >= maxEvents)
            return;
        ++m_events;
        write(occurrenceLine(occurrence));
    }

    // Writes the closing line and ends the process at once: no library's teardown may hold it.
    [[noreturn]] void close(int sources)
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_closed = true;
            write(endLine(sources));
        }
        ::_exit(0);
    }

private:
    static void write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count =
                ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                ::_exit(1);
            done += count;
        }
    }

    std::mutex m_mutex;
    bool m_closed = false;
    int m_events = 0;
};

std::optional<qint64> option(int argc, char **argv, const char *name)
{
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith(prefix)) {
            bool ok = false;
            const qint64 value = argument.mid(prefix.size()).toLongLong(&ok);
            return ok ? std::optional(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    const auto from = option(argc, argv, "from");
    const auto to = option(argc, argv, "to");
    const qint64 limitMs = option(argc, argv, "time-limit").value_or(10000);
    if (!from || !to || *from > *to || limitMs <= 0) {
        std::fputs("usage: fenlo-calendar-reader --from=MS --to=MS [--time-limit=MS]\n", stderr);
        return 2;
    }
    // Whole seconds that still cover the window asked for.
    const auto floorDiv = [](qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); };
    const Window window{floorDiv(*from), floorDiv(*to + 999)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);

    static Output output;
    static std::atomic<int> sources{0};
    std::thread([deadline] {
        std::this_thread::sleep_until(deadline);
        output.close(sources);
    }).detach();

    const OccurrenceSink sink = [](const Occurrence &occurrence) { output.event(occurrence); };
    if (readCalendarFolder(calendarFolder(), window, sink))
        ++sources;
    // Short of the deadline, so that a calendar cut off still leaves the closing line to this
    // thread rather than to the watchdog.
    sources += readDesktopCalendars(window, sink, deadline - std::chrono::milliseconds(200),
                                    FileLimits{}.maxOccurrences);
    output.close(sources);
}
