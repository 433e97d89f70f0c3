// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's calendar reader: prints the events of the user's calendars that overlap a window as
// JSON lines, then one line counting the calendars it could read, and exits. It runs as a
// program of its own so that the calendar libraries never live in Fenlo's resident process.
//   fenlo-calendar-reader --from=MS --to=MS [--time-limit=MS]
// Times are milliseconds since 1970. Within the time limit it always ends with the closing
// line, saying what it had read by then.
//
// The calendars are read in child processes, the files in one and the desktop's calendars in
// another, side by side, so that neither waits for the other. A file or calendar that crashes
// its process or overruns its share of the time is skipped, and a new process goes on from
// the next one; every event is passed on as soon as it is read, so a later failure never takes
// back an earlier event. This process only lists the folder and passes whole lines on.
#include "calendar/CalendarFolder.h"
#include "calendar/reader/CalendarFiles.h"
#include "calendar/reader/DesktopCalendars.h"
#include "calendar/reader/SourceProcesses.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A runaway calendar must not flood Fenlo; it reads this many lines and more, but no more.
constexpr int maxEvents = 10000;
// Kept back from the time limit to gather the last lines and close.
constexpr auto closingTime = 300ms;

// Writes lines to standard output whole and in order; after the closing line nothing more.
class Output
{
public:
    void event(const QByteArray &line)
    {
        if (m_events >= maxEvents)
            return;
        ++m_events;
        write(line);
    }

    // Writes the closing line and ends the process at once: no library's teardown may hold it.
    [[noreturn]] void close(int sources)
    {
        write(endLine(sources));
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
    const auto limit = std::chrono::milliseconds(limitMs);
    const auto deadline =
        ReaderClock::now() + limit - std::min<ReaderClock::duration>(closingTime, limit / 10);

    Output output;
    int sources = 0;
    std::vector<SourceSequence> sequences;
    const FileLimits limits;
    // The folder is a calendar of its own as soon as it can be listed: a file in it that can't be
    // read is skipped, not a reason to say no calendar could be.
    if (const auto files = listCalendarFiles(calendarFolder(), limits)) {
        ++sources;
        sequences.push_back(SourceSequence{
            [count = int(files->size())](ReaderClock::time_point) { return count; },
            [files = *files, window, limits](int index, ReaderClock::time_point itemDeadline,
                                             const LineOut &out) {
                readCalendarFile(
                    files.at(index), window,
                    [&out](const Occurrence &occurrence) { out(occurrenceLine(occurrence)); },
                    limits, itemDeadline);
                return false;
            },
        });
    }
    // Made here, opened in the reading process: each process lists the calendars anew. Whether
    // they are worth asking for is found there too: a bus connection must not cross a fork.
    const auto desktop = std::make_shared<DesktopCalendars>();
    sequences.push_back(SourceSequence{
        [desktop](ReaderClock::time_point openDeadline) {
            return DesktopCalendars::worthAsking() ? desktop->open(openDeadline) : 0;
        },
        [desktop, window, maxOccurrences = limits.maxOccurrences](
            int index, ReaderClock::time_point itemDeadline, const LineOut &out) {
            return desktop->read(
                index, window,
                [&out](const Occurrence &occurrence) { out(occurrenceLine(occurrence)); },
                itemDeadline, maxOccurrences);
        },
        DesktopCalendars::maxPerCalendar,
    });

    sources += readInProcesses(sequences, deadline,
                               [&output](const QByteArray &line) { output.event(line); });
    output.close(sources);
}
