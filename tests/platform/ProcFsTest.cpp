// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/ProcFs.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A stat line as the kernel writes it, with the given name and counters.
QByteArray statLine(const QByteArray &comm, const QByteArray &utime = "150",
                    const QByteArray &stime = "50", const QByteArray &rss = "2560")
{
    // The defaults put 150 and 50 into the two CPU time fields and 2560 into the resident pages,
    // so an untouched line is expected to read as 150 + 50 = 200 ticks, start time 98765 and 2560
    // pages.
    return "4242 (" + comm + ") S 1 4242 4242 0 -1 4194560 1000 0 0 0 " + utime + " " + stime +
           " 0 0 20 0 3 0 98765 123456789 " + rss +
           " 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 17 1 0 0 0 0 0\n";
}

} // namespace

// A process may put parentheses, spaces and newlines into its own name, so the name has to run
// from the first opening parenthesis to the last closing one. In "a) S 1 2 (b" a parser that
// stopped at the first ")" would shift each later field. The name comes back raw here, newline
// included; displayName is what makes it fit for a listing.
TEST(ProcFsTest, ReadsAProcessStatLineWhateverItsName)
{
    const struct
    {
        QByteArray text;
        // User and system time add up without wrapping: 18446744073709551615 + 9 stays at the
        // largest quint64. A negative page count becomes 0, while a CPU time that is negative or
        // not a number, or a line that ends too early, voids the whole result.
        std::optional<ProcFs::TaskStat> stat;
    } cases[] = {
        {statLine("bash"), ProcFs::TaskStat{"bash", 200, 98765, 2560}},
        {statLine("Web Content"), ProcFs::TaskStat{"Web Content", 200, 98765, 2560}},
        {statLine("a) S 1 2 (b"), ProcFs::TaskStat{"a) S 1 2 (b", 200, 98765, 2560}},
        {statLine("x\ny"), ProcFs::TaskStat{"x\ny", 200, 98765, 2560}},
        {statLine(""), ProcFs::TaskStat{"", 200, 98765, 2560}},
        {statLine("neg", "1", "2", "-5"), ProcFs::TaskStat{"neg", 3, 98765, 0}},
        {statLine("big", "18446744073709551615", "9"),
         ProcFs::TaskStat{"big", ~quint64(0), 98765, 2560}},
        {statLine("bad", "x"), std::nullopt},
        {statLine("bad", "-1"), std::nullopt},
        {statLine("bad", "1", "2", "3x"), std::nullopt},
        {"4242 (short) S 1 2 3\n", std::nullopt},
        {"4242 no name S 1 2 3\n", std::nullopt},
        {"4242 )( S\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcFs::taskStat(c.text), c.stat) << c.text.toStdString();
}

TEST(ProcFsTest, ReadsTheParentWhateverTheName)
{
    const struct
    {
        QByteArray text;
        // Zero is a real answer, as for kthreadd, so a failed read needs the empty optional. The
        // value is the second field after the last ")", hence 1 and not the 77 inside the name.
        // 2147483647 is the largest qint32; one more is refused rather than wrapped.
        std::optional<qint32> parent;
    } cases[] = {
        {statLine("bash"), 1},
        {statLine("a) S 77 2 (b"), 1},
        {"2 (kthreadd) S 0 0 0\n", 0},
        {"9 (x) S 2147483647 1\n", 2147483647},
        {"9 (x) S 2147483648 1\n", std::nullopt},
        {"9 (x) S -1 1\n", std::nullopt},
        {"9 (x) S\n", std::nullopt},
        {"9 x S 1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcFs::parentPid(c.text), c.parent) << c.text.toStdString();
}

TEST(ProcFsTest, MachineTimesAndLoad)
{
    // Busy time is 100 + 10 + 50 = 160. Idle 800 and I/O wait 40 count toward the total alone,
    // which makes 1000.
    EXPECT_EQ(ProcFs::cpuTimes("cpu  100 10 50 800 40 0 0 0 0 0\ncpu0 1 2 3 4\n"),
              (ProcFs::CpuTimes{160, 1000}));
    EXPECT_EQ(ProcFs::cpuTimes("cpu  1 2 3 4\n"), (ProcFs::CpuTimes{6, 10}));
    // Without a fourth number there is no idle time, so neither figure can be formed. A single
    // core's line is no substitute for the machine's total either.
    EXPECT_FALSE(ProcFs::cpuTimes("cpu  1 2 3\n"));
    EXPECT_FALSE(ProcFs::cpuTimes("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(ProcFs::cpuTimes("cpu  1 2 x 4\n"));
    EXPECT_FALSE(ProcFs::cpuTimes(""));

    // Load is the busy share between two samples, in percent: (150 - 100) of (1100 - 1000) is 50.
    EXPECT_EQ(ProcFs::load({100, 1000}, {150, 1100}), 50);
    EXPECT_EQ(ProcFs::load({100, 1000}, {100, 1100}), 0);
    EXPECT_EQ(ProcFs::load({100, 1000}, {200, 1100}), 100);
    // No time passed between these samples, which would mean dividing by zero; in the next two a
    // counter runs backwards. All three give no value instead of a misleading 0.
    EXPECT_FALSE(ProcFs::load({100, 1000}, {100, 1000}));
    EXPECT_FALSE(ProcFs::load({100, 1000}, {90, 1100}));
    EXPECT_FALSE(ProcFs::load({100, 1000}, {150, 900}));
}

TEST(ProcFsTest, MemInfoFields)
{
    const QByteArray text = "MemTotal:       24682620 kB\nMemFree:        18000000 kB\n"
                            "MemAvailable:   22740000 kB\nMemAvailableX:  1 kB\n";
    EXPECT_EQ(ProcFs::memInfoKiB(text, "MemTotal"), 24682620u);
    EXPECT_EQ(ProcFs::memInfoKiB(text, "MemAvailable"), 22740000u);
    // A key has to match up to its colon: "Mem" begins each line of the text and still finds
    // nothing.
    EXPECT_FALSE(ProcFs::memInfoKiB(text, "Mem"));
    EXPECT_FALSE(ProcFs::memInfoKiB(text, "SwapTotal"));
    EXPECT_FALSE(ProcFs::memInfoKiB("MemTotal: lots kB\n", "MemTotal"));
    EXPECT_FALSE(ProcFs::memInfoKiB("MemTotal:\n", "MemTotal"));
}

TEST(ProcFsTest, NamesAreWholeWhereTheKernelCutThemAndAlwaysOneLineOfText)
{
    const struct
    {
        QByteArray comm;
        // A bare literal ends at its first NUL when it turns into a QByteArray. Joining '\0' on,
        // or passing the length 19, keeps that byte in the data.
        QByteArray cmdline;
        // The kernel keeps 15 bytes of a name, so "chromium-browse" is completed from the command
        // line's base name, which starts with it. Arguments may follow a NUL or a space. Control
        // characters and broken UTF-8 become U+FFFD, written as ef bf bd. The "line" row splits
        // its literal because the "b" of "break" would otherwise be read as another hex digit.
        QByteArray name;
    } cases[] = {
        {"bash", "/bin/bash\0-l\0", "bash"},
        {"chromium-browse",
         QByteArray("/usr/lib/chromium/chromium-browser") + '\0' + "--type=gpu" + '\0',
         "chromium-browser"},
        {"chromium-browse", "/usr/lib/chromium/chromium-browser --type=renderer --lang=es",
         "chromium-browser"},
        // A command line that names another program leaves the kernel's name.
        {"kworker/u8:2-ev", "", "kworker/u8:2-ev"},
        {"python3-someth", "/usr/bin/python3\0x.py\0", "python3-someth"},
        {"gnome-shell-cal", QByteArray("/usr/libexec/other\0", 19), "gnome-shell-cal"},
        {"line\nbreak", "",
         "line\xef\xbf\xbd"
         "break"},
        {"caf\xc3", "", "caf\xef\xbf\xbd"},
        {"tab\there", "", "tab\xef\xbf\xbdhere"},
        {"  spaced  ", "", "  spaced  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcFs::displayName(c.comm, c.cmdline), c.name) << c.comm.toStdString();
}

TEST(ProcFsTest, ListingLinesReadBackThroughThePointLocale)
{
    QByteArray out;
    // 3.25 lies exactly between two tenths and comes out as the even one, 3.2. The name's own
    // leading spaces follow the separating space unchanged.
    ProcFs::appendLine(out, 12, 3.25, 2048, "  odd name");
    // Values a reader could not use are replaced: NaN becomes 0.0 and 1e300 is held at
    // 1000000000.0. An empty name is written as one space after the separator.
    ProcFs::appendLine(out, 13, std::numeric_limits<double>::quiet_NaN(), 0, "x");
    ProcFs::appendLine(out, 14, 1e300, 1, "y");
    ProcFs::appendLine(out, 15, 0, 1, "");
    EXPECT_EQ(out, "12 3.2 2048   odd name\n13 0.0 0 x\n14 1000000000.0 1 y\n15 0.0 1  \n");
}
