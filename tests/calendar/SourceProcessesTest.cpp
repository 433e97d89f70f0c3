// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar reader's child processes, with sources that crash, hang or just read: whatever one
// item does, the others' events arrive, and at the deadline what was written is kept.
#include "calendar/reader/SourceProcesses.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QElapsedTimer>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

QByteArray line(const QByteArray &title)
{
    return "{\"title\":\"" + title + "\"}\n";
}

// Items that write one event each, named by the sequence and the item; `act` runs after it.
SourceSequence sequence(
    const QByteArray &name, int items, std::function<void(int index)> act = [](int) {})
{
    return SourceSequence{
        [items](ReaderClock::time_point) { return items; },
        [name, act](int index, ReaderClock::time_point, const LineOut &out) {
            out(line(name + QByteArray::number(index)));
            act(index);
            return true;
        },
    };
}

struct Relayed
{
    QByteArrayList lines;
    int sources = 0;
    qint64 ms = 0;
};

Relayed readAll(const std::vector<SourceSequence> &sequences, std::chrono::milliseconds limit)
{
    Relayed result;
    QElapsedTimer timer;
    timer.start();
    result.sources = readInProcesses(sequences, ReaderClock::now() + limit,
                                     [&](const QByteArray &l) { result.lines.append(l); });
    result.ms = timer.elapsed();
    return result;
}

} // namespace

TEST(SourceProcessesTest, AnItemThatCrashesOrHangsCostsOnlyItself)
{
    SourceSequence files = sequence("file", 5, [](int index) {
        if (index == 1)
            std::raise(SIGSEGV);
        if (index == 3)
            std::this_thread::sleep_for(60s);
    });
    // A hanging item gets at most this, and a grace period, before its process is killed.
    files.maxShare = 200ms;
    const Relayed result = readAll({files}, 20s);
    // Each item's event was written before it failed, so it is kept.
    EXPECT_EQ(result.lines, QByteArrayList({line("file0"), line("file1"), line("file2"),
                                            line("file3"), line("file4")}));
    // The crashed and the killed items did not finish, so they do not count.
    EXPECT_EQ(result.sources, 3);
    EXPECT_LT(result.ms, 10000);
}

TEST(SourceProcessesTest, ALineCutOffByACrashIsDropped)
{
    const SourceSequence files{
        [](ReaderClock::time_point) { return 2; },
        [](int index, ReaderClock::time_point, const LineOut &out) {
            out(line("whole" + QByteArray::number(index)));
            if (index == 0) {
                // Half a line, as a process dying mid-write leaves it.
                const QByteArray half = "{\"title\":\"half";
                out(half);
                std::abort();
            }
            return true;
        },
    };
    const Relayed result = readAll({files}, 20s);
    EXPECT_EQ(result.lines, QByteArrayList({line("whole0"), line("whole1")}));
}

TEST(SourceProcessesTest, SequencesReadSideBySideAndPassOnInTheirOrder)
{
    // The first sequence is slow; the second finishes first, but its events wait.
    const SourceSequence slow =
        sequence("slow", 3, [](int) { std::this_thread::sleep_for(300ms); });
    const SourceSequence quick = sequence("quick", 2);
    const Relayed result = readAll({slow, quick}, 20s);
    EXPECT_EQ(result.lines, QByteArrayList({line("slow0"), line("slow1"), line("slow2"),
                                            line("quick0"), line("quick1")}));
    EXPECT_EQ(result.sources, 5);
}

TEST(SourceProcessesTest, ASequenceThatFailsToOpenCostsOnlyItself)
{
    const SourceSequence broken{
        [](ReaderClock::time_point) -> int { std::abort(); },
        [](int, ReaderClock::time_point, const LineOut &) { return true; },
    };
    const Relayed result = readAll({broken, sequence("other", 1)}, 20s);
    EXPECT_EQ(result.lines, QByteArrayList({line("other0")}));
    EXPECT_EQ(result.sources, 1);
}

TEST(SourceProcessesTest, AtTheDeadlineWhatWasWrittenIsKept)
{
    // The desktop's calendars hang after one event; the files are still waiting to be passed on.
    const SourceSequence files = sequence("file", 1);
    const SourceSequence desktop =
        sequence("calendar", 2, [](int) { std::this_thread::sleep_for(60s); });
    const SourceSequence stuck =
        sequence("stuck", 1, [](int) { std::this_thread::sleep_for(60s); });
    const Relayed result = readAll({files, desktop}, 1500ms);
    EXPECT_EQ(result.lines, QByteArrayList({line("file0"), line("calendar0")}));
    EXPECT_EQ(result.sources, 1);
    // Bounded by the deadline, not by the hanging item.
    EXPECT_LT(result.ms, 5000);

    const Relayed first = readAll({stuck, files}, 1000ms);
    EXPECT_EQ(first.lines, QByteArrayList({line("stuck0"), line("file0")}));
}

TEST(SourceProcessesTest, EachItemGetsAnEqualShareOfWhatIsLeft)
{
    const struct
    {
        ReaderClock::duration left;
        int items;
        ReaderClock::duration maxShare;
        ReaderClock::duration share;
    } cases[] = {
        {10s, 2, ReaderClock::duration::max(), 5s},
        {10s, 1, ReaderClock::duration::max(), 10s},
        // Many items: still enough for a large file, while there is that much left.
        {10s, 1000, ReaderClock::duration::max(), minItemShare},
        {500ms, 1000, ReaderClock::duration::max(), 500ms},
        {10s, 2, 4s, 4s},
        {0s, 2, ReaderClock::duration::max(), 0s},
        {-1s, 2, ReaderClock::duration::max(), 0s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemShare(c.left, c.items, c.maxShare), c.share) << c.items;
}
