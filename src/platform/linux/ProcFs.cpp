// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/ProcFs.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ProcFs {

namespace {

// Takes only decimal digits that fill the whole view: from_chars skips no leading space and
// refuses a sign for an unsigned type, and the end check turns away anything left over. So "12"
// reads, while "12a", "-1" and a number past 64 bits are absent.
std::optional<quint64> unsignedNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The space-parted fields of `text`, at most `count` of them.
template <size_t count>
size_t splitFields(QByteArrayView text, std::array<QByteArrayView, count> &fields)
{
    size_t found = 0;
    qsizetype at = 0;
    while (found < count) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at >= text.size())
            break;
        // The fields are views into `text`, so they last only as long as its bytes. A line feed
        // met here gives one empty field, which still counts as found but which unsignedNumber
        // refuses.
        const qsizetype start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\n')
            ++at;
        fields[found++] = text.sliced(start, at - start);
        if (at < text.size() && text[at] == '\n')
            break;
    }
    return found;
}

} // namespace

std::optional<TaskStat> taskStat(QByteArrayView text)
{
    // "PID (COMM) STATE PPID …": the name may hold ") ", so it ends at the last ')'.
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    // A missing ')' gives -1, which the second test catches because `open` is at least 0 by then.
    if (open < 0 || close < open)
        return std::nullopt;
    // Fields 3 (state) to 24 (rss), counted as the kernel's documentation counts them.
    std::array<QByteArrayView, 22> fields;
    if (splitFields(text.sliced(close + 1), fields) < fields.size())
        return std::nullopt;
    // The array begins at field 3, so field(14) is fields[11]; only 3 to 24 are valid here.
    const auto field = [&](int number) { return fields[size_t(number - 3)]; };
    const auto user = unsignedNumber(field(14));
    const auto system = unsignedNumber(field(15));
    const auto start = unsignedNumber(field(22));
    if (!user || !system || !start)
        return std::nullopt;
    TaskStat stat;
    // Copies the bytes, so the result may outlive `text`.
    stat.comm = text.sliced(open + 1, close - open - 1).toByteArray();
    // Counters that wrap would make nonsense of any sum; cap instead.
    stat.cpuTicks = *user > ~quint64(0) - *system ? ~quint64(0) : *user + *system;
    stat.startTime = *start;
    // Printed signed by the kernel; a negative count means none.
    const QByteArrayView resident = field(24);
    const bool negative = resident.startsWith('-');
    // The sign is taken off rather than the field skipped, so the digits are still checked: "-5"
    // ends as 0 pages, "-x" as absent.
    const auto pages = unsignedNumber(negative ? resident.sliced(1) : resident);
    if (!pages)
        return std::nullopt;
    stat.residentPages = negative ? 0 : *pages;
    return stat;
}

std::optional<qint32> parentPid(QByteArrayView text)
{
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // Only the state and the parent are split off, so a line too short for taskStat can still give
    // its parent.
    std::array<QByteArrayView, 2> fields;
    if (splitFields(text.sliced(close + 1), fields) < fields.size())
        return std::nullopt;
    const auto parent = unsignedNumber(fields[1]);
    // Checked before the narrowing below, which would otherwise turn a large number into a
    // different pid.
    if (!parent || *parent > quint64(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(*parent);
}

std::optional<CpuTimes> cpuTimes(QByteArrayView text)
{
    // The space matters: it tells the machine's sum from the "cpu0" lines of single processors.
    if (!text.startsWith("cpu "))
        return std::nullopt;
    // user nice system idle iowait irq softirq steal; guest time is already in user.
    std::array<QByteArrayView, 8> fields;
    const size_t found = splitFields(text.sliced(4), fields);
    if (found < 4)
        return std::nullopt;
    // Columns after the fourth may be missing and then count as zero.
    quint64 values[8] = {};
    for (size_t i = 0; i < found; ++i) {
        const auto value = unsignedNumber(fields[i]);
        // With each value at most 2^60, the eight add up to at most 2^63, so the sum cannot wrap.
        if (!value || *value > (quint64(1) << 60))
            return std::nullopt;
        values[i] = *value;
    }
    CpuTimes times;
    for (quint64 value : values)
        times.total += value;
    // Idle and iowait are both part of the total, so this cannot go below zero. "cpu 10 0 5 80 5"
    // gives total 100 and busy 15.
    times.busy = times.total - values[3] - values[4];
    return times;
}

std::optional<double> load(const CpuTimes &before, const CpuTimes &after)
{
    // Refusing equal totals keeps the division from zero, and refusing smaller ones keeps the
    // unsigned differences from wrapping.
    if (after.total <= before.total || after.busy < before.busy)
        return std::nullopt;
    // Busy 100 to 150 while the total goes 1000 to 1200 is 50 / 200, a load of 25. Should idle or
    // iowait step back, busy grows by more than the total, hence the clamp.
    const double share = double(after.busy - before.busy) / double(after.total - before.total);
    return std::clamp(share * 100.0, 0.0, 100.0);
}

std::optional<quint64> memInfoKiB(QByteArrayView text, QByteArrayView key)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(at, end - at);
        // The colon must follow directly, so "Swap" does not match "SwapTotal:". The size test
        // comes first to keep the index inside the line.
        if (line.size() > key.size() && line.startsWith(key) && line[key.size()] == ':') {
            std::array<QByteArrayView, 2> fields;
            if (splitFields(line.sliced(key.size() + 1), fields) < 1)
                return std::nullopt;
            return unsignedNumber(fields[0]);
        }
        at = end + 1;
    }
    return std::nullopt;
}

QByteArray displayName(const QByteArray &comm, QByteArrayView cmdline)
{
    constexpr qsizetype cutLength = 15;
    QByteArray name = comm;
    if (comm.size() == cutLength && !cmdline.isEmpty()) {
        qsizetype end = cmdline.indexOf('\0');
        QByteArrayView program = cmdline.first(end < 0 ? cmdline.size() : end);
        program = program.sliced(program.lastIndexOf('/') + 1);
        // Programs that rewrite their command line often join it with spaces.
        const qsizetype space = program.indexOf(' ', cutLength);
        // The search began at byte 15 because the kernel's name may itself hold spaces; only one
        // after it can end the program's name.
        if (space >= 0)
            program = program.first(space);
        // The longer name counts only if it continues the kernel's, so an unrelated command line
        // changes nothing.
        if (program.startsWith(comm) && program.size() <= 255)
            name = program.toByteArray();
    }
    QString text = QString::fromUtf8(name);
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

void appendLine(QByteArray &out, qint32 pid, double cpuPercent, quint64 residentKiB,
                const QByteArray &name)
{
    // NaN would pass through clamp, so it is sorted out first. The upper bound keeps the text to
    // 12 characters, well within the buffer.
    const double cpu = std::isfinite(cpuPercent) ? std::clamp(cpuPercent, 0.0, 1e9) : 0.0;
    char cpuText[32];
    // to_chars ignores the locale, so the decimal sign is a point everywhere.
    const auto written =
        std::to_chars(cpuText, cpuText + sizeof cpuText, cpu, std::chars_format::fixed, 1);
    out += QByteArray::number(pid);
    out += ' ';
    out.append(cpuText, written.ptr - cpuText);
    out += ' ';
    out += QByteArray::number(residentKiB);
    out += ' ';
    // A process may have named itself nothing; a second space keeps its line.
    if (name.isEmpty())
        out += ' ';
    out += name;
    out += '\n';
}

} // namespace ProcFs
