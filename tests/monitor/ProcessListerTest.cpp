// SPDX-License-Identifier: GPL-3.0-or-later
// The real sampler on this machine's /proc, against children of the test that burn CPU or hold
// memory.
#include "platform/ProcessLister.h"
#include "monitor/ProcessSampler.h"
#include "platform/MemoryCounters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Thread body that keeps one processor busy. The atomic add gives the endless loop an effect that
// the compiler has to keep.
void *spin(void *)
{
    static std::atomic<unsigned long> turns;
    for (;;)
        turns.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// A child process, killed when the test ends. It uses nothing that could be locked at the fork.
class Child
{
public:
    // The body runs in the child, which then writes one byte to the pipe, and the parent blocks on
    // the read until that byte comes. If the child exits without writing, the pipe closes, the
    // read returns 0 and the child counts as not ready.
    template <typename Body> explicit Child(Body body)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            body();
            (void)!::write(ready[1], "x", 1);
            // The child must not return into the test code. pause() comes back after a handled
            // signal, hence the loop.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte;
        // A failed fork leaves m_pid at -1 and is not ready either.
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // This tests m_pid and not m_ready, so a child that failed during its setup is reaped too.
    // waitpid() keeps it from staying behind as a zombie.
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_ready ? m_pid : -1; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Up to two samples, until `pid` heads the list.
std::optional<ResourceSnapshot> sampleUntilFirst(ProcessSort sort, ProcessLister &lister,
                                                 MemoryCounters &memory, pid_t pid)
{
    std::optional<ResourceSnapshot> snapshot;
    // CPU use is measured between two readings, so the same lister serves both attempts, with a
    // second in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            QThread::msleep(1000);
        snapshot = ProcessSampler::sample(sort, lister, memory);
        if (snapshot && !snapshot->top.isEmpty() && snapshot->top[0].pid == pid)
            break;
    }
    // The last snapshot is returned even if another process leads it, so callers check the pid
    // themselves.
    return snapshot;
}

} // namespace

TEST(ProcessListerTest, AChildBurningCpuHeadsTheCpuListWithinTwoSamples)
{
    auto lister = createSystemProcessLister();
    auto memory = createSystemMemoryCounters();
    // Four threads, so that it leads even among a busy machine's compilers.
    Child burner([] {
        for (int i = 0; i < 4; ++i) {
            // The threads are not joined, so the body returns and reports ready while they spin.
            // They end when the child is killed.
            pthread_t thread;
            pthread_create(&thread, nullptr, spin, nullptr);
        }
    });
    ASSERT_GT(burner.pid(), 0);
    const auto snapshot = sampleUntilFirst(ProcessSort::cpu, *lister, *memory, burner.pid());
    ASSERT_TRUE(snapshot);
    ASSERT_FALSE(snapshot->top.isEmpty());
    EXPECT_EQ(snapshot->top[0].pid, burner.pid());
    EXPECT_GT(snapshot->top[0].cpu, 0);
    EXPECT_GT(snapshot->cpuPercent, 0);
    // This is the share of the whole machine, so it stays within 100 even with four threads
    // running.
    EXPECT_LE(snapshot->cpuPercent, 100);
    ASSERT_TRUE(snapshot->memoryUsedGB);
    EXPECT_GT(*snapshot->memoryUsedGB, 0);
    EXPECT_LT(*snapshot->memoryUsedGB, memory->totalGB());
}

TEST(ProcessListerTest, AChildHoldingMemoryHeadsTheMemoryList)
{
    auto lister = createSystemProcessLister();
    auto memory = createSystemMemoryCounters();
    const auto before = ProcessSampler::sample(ProcessSort::memory, *lister, *memory);
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->top.isEmpty());
    // 200 MB, or more than the largest process now when that is larger.
    const double megabytes = std::min(4096.0, std::max(200.0, before->top[0].memoryMB + 256));
    // With a largest process of 100 MB this is max(200, 356) = 356 MB. With one of 5000 MB the cap
    // makes it 4096.
    const size_t bytes = size_t(megabytes * 1024 * 1024);
    Child holder([bytes] {
        void *block =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Leaving here skips the ready byte, so pid() gives -1 and the test stops at its
        // assertion.
        if (block == MAP_FAILED)
            ::_exit(1);
        // Anonymous pages take up no memory until they are written, so the whole block is filled
        // to make it resident.
        std::memset(block, 1, bytes);
    });
    ASSERT_GT(holder.pid(), 0);
    const auto snapshot = sampleUntilFirst(ProcessSort::memory, *lister, *memory, holder.pid());
    ASSERT_TRUE(snapshot);
    ASSERT_FALSE(snapshot->top.isEmpty());
    EXPECT_EQ(snapshot->top[0].pid, holder.pid());
    EXPECT_GE(snapshot->top[0].memoryMB, megabytes);
    // The 64 MB leave room for what the child holds besides the block.
    EXPECT_LT(snapshot->top[0].memoryMB, megabytes + 64);
}

// The name has 17 characters, and Linux keeps 15 of them as a process's short name.
TEST(ProcessListerTest, ListsThisProcessUnderItsWholeName)
{
    auto lister = createSystemProcessLister();
    const auto listing = lister->list();
    ASSERT_TRUE(listing);
    EXPECT_GE(listing->processors, 1);
    ASSERT_TRUE(listing->machineLoad);
    const auto parsed = ProcessSampler::parse(QString::fromUtf8(listing->text));
    const qint32 own = qint32(QCoreApplication::applicationPid());
    const auto self = std::find_if(parsed.samples.begin(), parsed.samples.end(),
                                   [own](const ProcessSample &s) { return s.pid == own; });
    ASSERT_NE(self, parsed.samples.end());
    // Longer than the kernel keeps: the rest comes from the command line.
    EXPECT_EQ(self->name, "ProcessListerTest");
    EXPECT_GT(self->memoryMB, 1);
}

TEST(ProcessListerTest, APretendProcTreeWithOddAndMissingEntries)
{
    QTemporaryDir root;
    // Creates missing directories and replaces a file that exists, which is how the second round
    // changes the counters.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QDir().mkpath(QFileInfo(root.filePath(name)).path());
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Follows the field order of Linux's /proc stat: ticks is the user time in field 14, start the
    // start time in field 22, and the 4 after the 1000 is the resident size in pages.
    const auto stat = [](int pid, const QByteArray &comm, int ticks, int start) {
        return QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 0 0 0 0 0 " +
               QByteArray::number(ticks) + " 0 0 0 20 0 1 0 " + QByteArray::number(start) +
               " 1000 4 0 0\n";
    };
    write("stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
    // The name itself contains parentheses, so it has to be cut at the last closing one.
    write("10/stat", stat(10, "odd) (name", 0, 5));
    // This entry has too few fields, 12 has no stat file and self is not a pid, so all three are
    // left out of the result.
    write("11/stat", "11 (broken) S 1\n");
    write("12/cmdline", "no stat here");
    write("self/stat", stat(99, "self", 0, 5));
    write("13/stat", stat(13, "reused", 1000, 5));

    auto lister = createSystemProcessLister(root.path());
    // The first listing sets the baseline that the second is measured against.
    ASSERT_TRUE(lister->list());
    // Pid 13 is now another process that has run 10 ticks; 10 has not run.
    write("stat", "cpu  200 0 200 1600 0 0 0 0 0 0\n");
    // The start time goes from 5 to 7, which marks a new process. Subtracting the old count would
    // give 10 - 1000 = -990, so its 10 ticks are counted from zero.
    write("13/stat", stat(13, "reused", 10, 7));
    const auto listing = lister->list();
    ASSERT_TRUE(listing);
    // Busy time grows from 200 to 400 and the total from 1000 to 2000, so the load is 200 / 1000,
    // or 20 percent.
    EXPECT_EQ(listing->machineLoad, 20);
    const auto parsed = ProcessSampler::parse(QString::fromUtf8(listing->text));
    ASSERT_EQ(parsed.samples.size(), 2);
    // The order of the two samples is not relied on, so each is picked by its pid.
    const ProcessSample odd = parsed.samples[0].pid == 10 ? parsed.samples[0] : parsed.samples[1];
    const ProcessSample reused =
        parsed.samples[0].pid == 13 ? parsed.samples[0] : parsed.samples[1];
    // The page size depends on the machine. With 4 KiB pages, 4 pages are 16 KiB, or 0.015625 MB.
    const double pageKiB = double(sysconf(_SC_PAGESIZE)) / 1024;
    EXPECT_EQ(odd, (ProcessSample{10, "odd) (name", 0, 4 * pageKiB / 1024}));
    EXPECT_EQ(reused.name, "reused");
    EXPECT_GT(reused.cpu, 0);

    QDir(root.path()).removeRecursively();
    // A missing tree gives no listing at all, not an empty one.
    EXPECT_FALSE(lister->list());
}
