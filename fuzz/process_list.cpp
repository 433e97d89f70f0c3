// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's process listing, any bytes at all, through the parser, the sort and the top
// list; and the kernel's process files through their readers.
#include "FuzzSupport.h"

#include "monitor/ProcessSampler.h"
#include "platform/ProcessLister.h"
#include "platform/linux/ProcFs.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

// Integers and booleans are taken from the end of the data, so the listing text is one unbroken
// run from its start. The same bytes then serve as a process listing, a stat file, a CPU times
// file, a memory file and a process name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Any int may come, zero and negative ones included, and the CPU percentage must stay within 0
    // to 100 for all of them.
    const int processors = input.ConsumeIntegral<int>();
    const auto sort = input.ConsumeBool() ? ProcessSort::cpu : ProcessSort::memory;
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    ProcessListing listing;
    listing.text = bytes;
    listing.processors = processors;
    if (const auto snapshot = ProcessSampler::fromListing(listing, sort, 1.0)) {
        FUZZ_CHECK(snapshot->cpuPercent >= 0 && snapshot->cpuPercent <= 100);
        FUZZ_CHECK(snapshot->top.size() <= ProcessSampler::topCount);
        for (qsizetype i = 0; i < snapshot->top.size(); ++i) {
            const ProcessSample &sample = snapshot->top[i];
            FUZZ_CHECK(std::isfinite(sample.cpu) && sample.cpu >= 0);
            FUZZ_CHECK(std::isfinite(sample.memoryMB) && sample.memoryMB >= 0);
            FUZZ_CHECK(!sample.name.contains(QLatin1Char('\n')));
            // Each sample is compared with the one before it, so the list must fall or stay level
            // in the chosen measure; ties pass.
            if (i > 0) {
                const ProcessSample &before = snapshot->top[i - 1];
                FUZZ_CHECK(sort == ProcessSort::cpu ? before.cpu >= sample.cpu
                                                    : before.memoryMB >= sample.memoryMB);
            }
        }
    }

    if (const auto stat = ProcFs::taskStat(bytes))
        FUZZ_CHECK(stat->comm.size() < bytes.size());
    if (const auto times = ProcFs::cpuTimes(bytes))
        FUZZ_CHECK(times->busy <= times->total);
    // The result is dropped: the reader only has to get through the bytes.
    ProcFs::memInfoKiB(bytes, "MemAvailable");
    // With 20 bytes the split gives 15 and 5; with 15 or fewer the second part is empty.
    const QByteArray name = ProcFs::displayName(bytes.left(15), bytes.mid(15));
    FUZZ_CHECK(!name.contains('\n'));
    // The name makes one line of a listing that reads back as that one process.
    QByteArray line;
    // The name is not compared afterwards: fromUtf8 replaces invalid bytes, so it need not come
    // back unchanged.
    ProcFs::appendLine(line, 7, 1.5, 2048, name);
    const auto parsed = ProcessSampler::parse(QString::fromUtf8(line));
    FUZZ_CHECK(parsed.samples.size() == 1 && parsed.samples[0].pid == 7);
    return 0;
}
