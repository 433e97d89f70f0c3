// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the resource monitor's sampler on a machine with several hundred processes (sleeping
// children are started when the machine has fewer): reading /proc, the listing, the parse and the
// top eight. The CPU column is the process's own CPU time, the kernel's /proc work included.
// Run: build/benchmarks/sample-benchmark [--processes=N]
#include "monitor/ProcessSampler.h"
#include "platform/MemoryCounters.h"
#include "platform/ProcessLister.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int processCount()
{
    return int(QDir(QStringLiteral("/proc"))
                   .entryList({}, QDir::Dirs | QDir::NoDotAndDotDot)
                   .filter(QRegularExpression(QStringLiteral("^[0-9]+$")))
                   .size());
}

std::vector<pid_t> sleepers;

void startSleepers(int wanted)
{
    for (int n = processCount(); n < wanted; ++n) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;)
                ::pause();
        }
        if (pid > 0)
            sleepers.push_back(pid);
    }
}

void stopSleepers()
{
    for (pid_t pid : sleepers)
        ::kill(pid, SIGKILL);
    for (pid_t pid : sleepers)
        ::waitpid(pid, nullptr, 0);
}

void sample(benchmark::State &state)
{
    auto lister = createSystemProcessLister();
    auto memory = createSystemMemoryCounters();
    lister->list(); // the first one waits for a window of its own
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto snapshot = ProcessSampler::sample(ProcessSort::cpu, *lister, *memory);
        rows = snapshot ? snapshot->top.size() : -1;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["processes"] = processCount();
    state.counters["rows"] = double(rows);
}
BENCHMARK(sample)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void parse(benchmark::State &state)
{
    auto lister = createSystemProcessLister();
    const QString text = QString::fromUtf8(lister->list().value_or(ProcessListing{}).text);
    for (auto _ : state) {
        auto top = ProcessSampler::top(ProcessSampler::parse(text).samples, ProcessSort::memory);
        benchmark::DoNotOptimize(top);
    }
    state.counters["lines"] = double(text.count(QLatin1Char('\n')));
}
BENCHMARK(parse)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    int wanted = 500;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--processes=", 12) == 0)
            wanted = std::atoi(argv[i] + 12);
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    QCoreApplication app(count, rest.data());
    startSleepers(wanted);
    std::printf("%d processes\n", processCount());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopSleepers();
    return 0;
}
