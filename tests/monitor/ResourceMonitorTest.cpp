// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/ResourceMonitor.h"

#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

// Drives the monitor through whole asynchronous runs against fake sources and checks what it
// publishes. A test sets the list, the memory or the running applications on the fakes, starts a
// run, and waits for the applied signal or for busy to fall before it looks at the outcome. Within
// a test, later runs build on what earlier ones left, so the order of the steps matters. One
// processor by default makes the CPU figure the plain sum of the listed lines.
ProcessListing listing(const QByteArray &text, int processors = 1)
{
    ProcessListing result;
    result.text = text;
    result.processors = processors;
    return result;
}

QList<qint32> pids(const QList<ProcessRow> &rows)
{
    QList<qint32> result;
    for (const ProcessRow &row : rows)
        result.append(row.pid);
    return result;
}

struct Monitor
{
    // The two keys rank this list differently, 10, 20, 30 by CPU and 20, 10, 30 by memory, so the
    // row order shows which key a run used.
    Monitor() { lister.set(listing("10 50 1024 busy\n20 1 409600 big\n30 0 1 idle\n")); }

    // Runs one sample to its end.
    bool sample()
    {
        // The spy must exist before refresh so that it sees the signal. A run whose read failed
        // emits it too, so true means that the run ended, not that anything changed.
        QSignalSpy applied(&monitor, &ResourceMonitor::applied);
        monitor.refresh();
        return applied.wait(5000);
    }

    FakeProcessLister lister;
    FakeMemoryCounters memory;
    FakeWorkspace workspace;
    // Must stay the last member: it is built from the fakes above, and destruction in reverse
    // order removes it before them.
    ResourceMonitor monitor{{lister, memory, &workspace}};
};

} // namespace

TEST(ResourceMonitorTest, StartsEmptyAndPublishesASample)
{
    Monitor m;
    EXPECT_EQ(m.monitor.cpuPercent(), 0);
    EXPECT_EQ(m.monitor.memoryUsedGB(), 0);
    EXPECT_EQ(m.monitor.memoryTotalGB(), 16);
    EXPECT_EQ(m.monitor.sort(), ProcessSort::cpu);
    EXPECT_FALSE(m.monitor.loaded());
    EXPECT_FALSE(m.monitor.busy());

    QSignalSpy rows(&m.monitor, &ResourceMonitor::rowsChanged);
    ASSERT_TRUE(m.sample());
    EXPECT_FALSE(m.monitor.busy());
    EXPECT_TRUE(m.monitor.loaded());
    // 50 + 1 + 0 on one processor. In row 20, 409600 / 1024 gives 400, and with no running
    // application for that pid the icon is empty and the row may not be quit.
    EXPECT_EQ(m.monitor.cpuPercent(), 51);
    EXPECT_EQ(m.monitor.memoryUsedGB(), 4);
    EXPECT_EQ(pids(m.monitor.rows()), (QList<qint32>{10, 20, 30}));
    EXPECT_EQ(m.monitor.rows()[1], (ProcessRow{20, "big", 1, 400, {}, false}));
    EXPECT_EQ(rows.size(), 1);

    // The same sample again changes nothing that is shown.
    ASSERT_TRUE(m.sample());
    EXPECT_EQ(rows.size(), 1);
}

TEST(ResourceMonitorTest, FailedReadsKeepWhatWasShown)
{
    Monitor m;
    // No list at all: only the run ends; the tab keeps measuring.
    m.lister.set(std::nullopt);
    // The run ends with applied all the same, but loaded stays false because no list has been read
    // yet.
    ASSERT_TRUE(m.sample());
    EXPECT_FALSE(m.monitor.loaded());
    EXPECT_FALSE(m.monitor.busy());

    m.lister.set(listing("1 20 1 a\n"));
    ASSERT_TRUE(m.sample());
    // The two reads fail separately: the memory figure keeps its 4 while the new list still
    // replaces the row and the CPU.
    m.memory.readable = false;
    m.lister.set(listing("2 30 1 b\n"));
    ASSERT_TRUE(m.sample());
    EXPECT_EQ(m.monitor.cpuPercent(), 30);
    EXPECT_EQ(m.monitor.memoryUsedGB(), 4);
    EXPECT_EQ(pids(m.monitor.rows()), QList<qint32>{2});

    // A list that is not UTF-8 is no sample; one with nothing readable empties the rows.
    m.lister.set(listing("3 40 1 \xff\n"));
    ASSERT_TRUE(m.sample());
    EXPECT_EQ(pids(m.monitor.rows()), QList<qint32>{2});
    m.lister.set(listing("nothing to read here\n"));
    ASSERT_TRUE(m.sample());
    EXPECT_TRUE(m.monitor.rows().isEmpty());
    EXPECT_EQ(m.monitor.cpuPercent(), 0);
    EXPECT_TRUE(m.monitor.loaded());
}

TEST(ResourceMonitorTest, OneRunAtATimeAndTheCurrentKeyStartsNone)
{
    Monitor m;
    QSignalSpy sorts(&m.monitor, &ResourceMonitor::sortChanged);
    // A different key set while idle would start a run at once; the one already in force does not
    // even signal.
    m.monitor.setSort(ProcessSort::cpu);
    EXPECT_FALSE(m.monitor.busy());
    EXPECT_TRUE(sorts.isEmpty());

    // The second call comes while the first run is in flight and is dropped, not queued, so the
    // list is read once.
    m.monitor.refresh();
    m.monitor.refresh();
    EXPECT_TRUE(m.monitor.busy());
    ASSERT_TRUE(waitUntil([&] { return !m.monitor.busy(); }));
    EXPECT_EQ(m.lister.calls, 1);
}

TEST(ResourceMonitorTest, ASortSwitchDuringARunShowsAtOnceAndTheListFollowsLater)
{
    Monitor m;
    QSignalSpy sorts(&m.monitor, &ResourceMonitor::sortChanged);
    m.monitor.refresh();
    // The run started just above already carries the CPU key, so this changes the shown key but
    // not that run.
    m.monitor.setSort(ProcessSort::memory);
    EXPECT_EQ(m.monitor.sort(), ProcessSort::memory);
    EXPECT_EQ(sorts.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !m.monitor.busy(); }));
    // The run in flight stood in for the switch: its rows keep the CPU order.
    EXPECT_EQ(m.lister.calls, 1);
    EXPECT_EQ(pids(m.monitor.rows()), (QList<qint32>{10, 20, 30}));

    ASSERT_TRUE(m.sample());
    EXPECT_EQ(pids(m.monitor.rows()), (QList<qint32>{20, 10, 30}));
    // With no run in flight the switch starts one itself, so the new order needs no refresh.
    m.monitor.setSort(ProcessSort::cpu);
    EXPECT_TRUE(m.monitor.busy());
    ASSERT_TRUE(waitUntil([&] { return !m.monitor.busy(); }));
    EXPECT_EQ(pids(m.monitor.rows()), (QList<qint32>{10, 20, 30}));
}

TEST(ResourceMonitorTest, RunningApplicationsNameTheirRowsAndOnlyOthersMayBeQuit)
{
    Monitor m;
    // The test's own process takes the place of the host application. Its entry below carries true
    // like the editor's, yet its row must end in false.
    const qint32 own = qint32(QCoreApplication::applicationPid());
    m.lister.set(listing(QByteArray::number(own) +
                         " 9 1 fenlo\n10 8 1 editor-bin\n"
                         "20 7 1 panel\n30 6 1 nameless\n40 5 1 plain\n"));
    // An entry lends its row a name and an icon. An empty name, as for pid 30, falls back to the
    // one in the process list, and pid 40 has no entry and keeps its listed name. The false of pid
    // 20 still lets it be named but not quit.
    m.workspace.running = {
        {own, {"Fenlo", "fenlo", true}},
        {10, {"Text Editor", "/usr/share/pixmaps/editor.png", true}},
        {20, {"Panel", "panel-icon", false}},
        {30, {"", "", true}},
    };
    ASSERT_TRUE(m.sample());
    const QList<ProcessRow> expected = {
        {own, "Fenlo", 9, 1.0 / 1024, "fenlo", false},
        {10, "Text Editor", 8, 1.0 / 1024, "/usr/share/pixmaps/editor.png", true},
        {20, "Panel", 7, 1.0 / 1024, "panel-icon", false},
        {30, "nameless", 6, 1.0 / 1024, "", true},
        {40, "plain", 5, 1.0 / 1024, "", false},
    };
    EXPECT_EQ(m.monitor.rows(), expected);

    // quit checks the pid itself, so callers need not: own, 20, 40 and 99, which is in no row,
    // never reach the workspace.
    for (qint32 pid : {own, 20, 40, 99, 10, 30})
        m.monitor.quit(pid);
    EXPECT_EQ(m.workspace.quitRequests, (QList<qint32>{10, 30}));
}

TEST(ResourceMonitorTest, AMonitorGoneBeforeItsRunEndsTakesNoAnswer)
{
    // The fakes live outside the inner block because the run may still be reading them while the
    // monitor is destroyed.
    FakeProcessLister lister;
    FakeMemoryCounters memory;
    {
        ResourceMonitor monitor({lister, memory, nullptr});
        monitor.refresh();
    }
    // The answer posted by the drained run finds no monitor.
    QCoreApplication::processEvents();
    // Shows that the run did read the list, so the test does not pass merely because nothing ran.
    EXPECT_EQ(lister.calls, 1);
}
