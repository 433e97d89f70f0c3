// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/ProcessSampler.h"

#include "platform/ProcessLister.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks how process list text becomes a sample: parsing line by line first, then the load figure,
// then the ranked result built from both. The parsing and load tests call the static functions
// directly, while the later ones wrap their text in a listing with this helper and go through
// fromListing, which also takes the sort key and an optional memory reading. Tests share no state.
// The processor count matters because the summed CPU is divided by it, so the default of one
// leaves the sum as it is, up to the cap of 100.
ProcessListing listing(const QByteArray &text, int processors = 1)
{
    ProcessListing result;
    result.text = text;
    result.processors = processors;
    return result;
}

QList<qint32> pids(const QList<ProcessSample> &samples)
{
    QList<qint32> result;
    for (const ProcessSample &sample : samples)
        result.append(sample.pid);
    return result;
}

} // namespace

TEST(ProcessSamplerTest, ReadsEachLineOrSkipsIt)
{
    // A sample lists pid, name, CPU and memory, and nullopt marks a line that must be skipped. The
    // size is divided by 1024, so 2048 becomes 2.0 and 512 becomes 0.5. A decimal comma reads like
    // a point, so 4,5 is 4.5.
    const struct
    {
        const char *line;
        std::optional<ProcessSample> sample;
    } cases[] = {
        {"  123  4,5  2048 Some App", ProcessSample{123, "Some App", 4.5, 2.0}},
        {"1 0.0 1024 name", ProcessSample{1, "name", 0, 1.0}},
        {"7 250 512 hot", ProcessSample{7, "hot", 250, 0.5}},
        {"+8 -0 0 signed", ProcessSample{8, "signed", 0, 0}},
        {"-9 1e2 1e3 sci", ProcessSample{-9, "sci", 100, 1000.0 / 1024}},
        // The name is the rest of the line: inner spaces kept, blanks at both ends trimmed.
        {"5 1 1024    Web  Content \t", ProcessSample{5, "Web  Content", 1, 1}},
        {"5 1 1024 a) (b", ProcessSample{5, "a) (b", 1, 1}},
        {"5 1 1024 \u00a0\u2003kept\u00a0", ProcessSample{5, "kept", 1, 1}},
        {"5 1 1024 <b>x</b>", ProcessSample{5, "<b>x</b>", 1, 1}},
        // Two spaces and nothing else after the size: an empty name.
        {"5 1 1024  ", ProcessSample{5, "", 1, 1}},
        {"5 1 1024   ", ProcessSample{5, "", 1, 1}},
        // Three fields, or one space and nothing after the third: skipped.
        {"5 1 1024", std::nullopt},
        {"5 1 1024 ", std::nullopt},
        {"   5   1   ", std::nullopt},
        {"", std::nullopt},
        // A pid that is no 32-bit integer, a CPU or size that is no number.
        {"x 1 1024 name", std::nullopt},
        {"5.0 1 1024 name", std::nullopt},
        {"2147483648 1 1024 name", std::nullopt},
        {"-2147483649 1 1024 name", std::nullopt},
        {"+ 1 1024 name", std::nullopt},
        {"5 1% 1024 name", std::nullopt},
        {"5 1 10k name", std::nullopt},
        {"5 nan 1024 name", std::nullopt},
        {"5 inf 1024 name", std::nullopt},
        {"5 1 1e999 name", std::nullopt},
        {"5 1,2,3 1024 name", std::nullopt},
        {"5 +-1 1024 name", std::nullopt},
        {"5\t1 1024 name", std::nullopt},
        {"\u0665 1 1024 arabic-indic digit", std::nullopt},
    };
    for (const auto &c : cases) {
        const ProcessSampler::Parsed parsed = ProcessSampler::parse(QString::fromUtf8(c.line));
        if (c.sample) {
            // Stops here when no sample came back, since the next check indexes the list.
            ASSERT_EQ(parsed.samples.size(), 1) << c.line;
            EXPECT_EQ(parsed.samples[0], *c.sample) << c.line;
            EXPECT_EQ(parsed.totalCpu, c.sample->cpu) << c.line;
        } else {
            EXPECT_TRUE(parsed.samples.isEmpty()) << c.line;
            EXPECT_EQ(parsed.totalCpu, 0) << c.line;
        }
    }
    // The largest 32-bit pid is still accepted; the table rejects the next number up. On an empty
    // list value(0) gives a default sample, so a failed parse shows as a mismatch and not as an
    // index out of range.
    EXPECT_EQ(ProcessSampler::parse(u"2147483647 0 0 max").samples.value(0).pid, 2147483647);
}

TEST(ProcessSamplerTest, SkippedLinesCountForNothingAndTheRestKeepTheirOrder)
{
    // The blank lines, the bad line and the one whose CPU is x drop out, leaving 10 + 5 + 2.5 =
    // 17.5. The last line has no line end and must count too.
    const auto parsed =
        ProcessSampler::parse(u"\n1 10 1 a\nbad line\n\n2 x 1 b\n3 5 1 c\r\n4 2,5 1 d");
    EXPECT_EQ(pids(parsed.samples), (QList<qint32>{1, 3, 4}));
    EXPECT_EQ(parsed.samples[1].name, "c\r"); // only blanks are trimmed, not line ends
    EXPECT_DOUBLE_EQ(parsed.totalCpu, 17.5);
}

TEST(ProcessSamplerTest, MachineLoadIsTheSumSharedByTheProcessorsAtMost100)
{
    // The total is divided by the processor count, and a count below one is taken as one. 50 on 4
    // gives 12.5, while 401 on 4 would be 100.25 and is cut to 100. Infinity stays infinite after
    // the division and meets the same cap.
    const struct
    {
        double total;
        int processors;
        double load;
    } cases[] = {
        {50, 1, 50},   {50, 0, 50},   {50, -3, 50},
        {50, 4, 12.5}, {150, 1, 100}, {400, 4, 100},
        {401, 4, 100}, {0, 8, 0},     {std::numeric_limits<double>::infinity(), 2, 100},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ProcessSampler::machineLoad(c.total, c.processors), c.load)
            << c.total << " on " << c.processors;
}

TEST(ProcessSamplerTest, TopIsTheHeaviestEightByTheKeyWithTiesInListingOrder)
{
    QByteArray text;
    // Ten equal CPUs, memory growing with the pid.
    for (int pid = 1; pid <= 10; ++pid)
        text += QByteArray::number(pid) + " 3 " + QByteArray::number(pid * 1024) + " p\n";
    // With every CPU at 3 the text order decides, so pids 9 and 10 fall off the end. The load
    // still covers all ten lines: 10 times 3 is 30, not the 24 of the eight that are kept.
    auto byCpu = ProcessSampler::fromListing(listing(text), ProcessSort::cpu, 1.0);
    ASSERT_TRUE(byCpu);
    EXPECT_EQ(pids(byCpu->top), (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(byCpu->cpuPercent, 30);
    EXPECT_EQ(byCpu->memoryUsedGB, 1.0);

    // By memory the last line is the heaviest, so pids 1 and 2 are the ones dropped. A missing
    // memory reading stays empty and does not turn into 0.
    auto byMemory = ProcessSampler::fromListing(listing(text), ProcessSort::memory, std::nullopt);
    EXPECT_EQ(pids(byMemory->top), (QList<qint32>{10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_FALSE(byMemory->memoryUsedGB);

    // Pids 2 and 4 tie at CPU 9, and 1 and 3 tie at 1; each pair keeps its text order around pid
    // 5. The sizes already fall from 5 to 1, so sorting by memory changes nothing.
    const QByteArray five = "1 1 5 a\n2 9 4 b\n3 1 3 c\n4 9 2 d\n5 2 1 e\n";
    EXPECT_EQ(pids(ProcessSampler::fromListing(listing(five), ProcessSort::cpu, {})->top),
              (QList<qint32>{2, 4, 5, 1, 3}));
    EXPECT_EQ(pids(ProcessSampler::fromListing(listing(five), ProcessSort::memory, {})->top),
              (QList<qint32>{1, 2, 3, 4, 5}));
}

TEST(ProcessSamplerTest, TheSystemsOwnLoadWinsAndTextThatIsNotUtf8GivesNothing)
{
    // The CPU sum of 400 on two processors is 200, capped to 100. That is the figure used when the
    // listing brings no usable load of its own.
    ProcessListing given = listing("1 300 1 a\n2 100 1 b\n", 2);
    EXPECT_DOUBLE_EQ(ProcessSampler::fromListing(given, ProcessSort::cpu, {})->cpuPercent, 100);
    given.machineLoad = 42;
    EXPECT_DOUBLE_EQ(ProcessSampler::fromListing(given, ProcessSort::cpu, {})->cpuPercent, 42);
    // NaN counts as no reading, so the load computed from the lines comes back.
    given.machineLoad = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(ProcessSampler::fromListing(given, ProcessSort::cpu, {})->cpuPercent, 100);
    given.machineLoad = 250;
    EXPECT_DOUBLE_EQ(ProcessSampler::fromListing(given, ProcessSort::cpu, {})->cpuPercent, 100);
    // Memory readings that mean nothing are no reading.
    EXPECT_FALSE(ProcessSampler::fromListing(given, ProcessSort::cpu,
                                             std::numeric_limits<double>::infinity())
                     ->memoryUsedGB);

    // The byte e9 starts a sequence that is never completed, and ed a0 80 encodes a surrogate,
    // which UTF-8 forbids. Both give no result at all, unlike valid text whose lines are all
    // skipped.
    EXPECT_FALSE(ProcessSampler::fromListing(listing("1 1 1 caf\xe9\n"), ProcessSort::cpu, {}));
    EXPECT_FALSE(
        ProcessSampler::fromListing(listing("1 1 1 \xed\xa0\x80\n"), ProcessSort::cpu, {}));
    // Nothing readable is still a sample: no load, no processes.
    const auto empty = ProcessSampler::fromListing(listing("garbage\n"), ProcessSort::cpu, 2.0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->cpuPercent, 0);
    EXPECT_TRUE(empty->top.isEmpty());
}
