// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/ProcessSampler.h"

#include "platform/MemoryCounters.h"
#include "platform/ProcessLister.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ProcessSampler {

namespace {

// A whole decimal 32-bit integer, an optional sign first.
std::optional<qint32> integer(QStringView field)
{
    qsizetype at = 0;
    bool negative = false;
    if (!field.isEmpty() && (field[0] == u'+' || field[0] == u'-')) {
        negative = field[0] == u'-';
        ++at;
    }
    // Nothing at all, or a sign alone, is not a number.
    if (at == field.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < field.size(); ++at) {
        const char16_t c = field[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Lets through one more than the maximum, since -2147483648 is valid and the sign is
        // applied only later. Checking after each digit also keeps the 64-bit value from
        // overflowing on long input.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // Catches 2147483648 without a minus, which the check in the loop let pass.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

// A whole floating-point number in the C locale, "," taken as ".". Only finite numbers count,
// and a number below zero means none.
std::optional<double> number(QStringView field)
{
    char buffer[512];
    qsizetype at = 0;
    // from_chars takes no leading plus, so it is skipped here. A second sign must then be refused,
    // or "+-5" would be read as -5.
    if (!field.isEmpty() && field[0] == u'+') {
        if (field.size() > 1 && (field[1] == u'-' || field[1] == u'+'))
            return std::nullopt;
        at = 1;
    }
    const qsizetype length = field.size() - at;
    if (length <= 0 || length >= qsizetype(sizeof buffer))
        return std::nullopt;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = field[at + i].unicode();
        // Refused before the cast to char, which could otherwise turn a wider character into a
        // digit.
        if (c >= 0x80)
            return std::nullopt;
        buffer[i] = c == u',' ? '.' : char(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + length, value);
    // The whole field must be used up: "12,5" gives 12.5, but "1,234.5" becomes "1.234.5" and
    // stops at the second point. from_chars also accepts "inf" and "nan", hence the test for
    // finite.
    if (error != std::errc() || end != buffer + length || !std::isfinite(value))
        return std::nullopt;
    return std::max(0.0, value);
}

// Tab and the other horizontal space characters, not line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// Splits off three fields at runs of spaces and leaves the rest as the name, inner spaces
// included. "412  3.5 20480 My App" gives pid 412, 3.5 CPU, 20 MB and "My App". One bad field
// drops the whole line.
std::optional<ProcessSample> line(QStringView text)
{
    QStringView fields[3];
    qsizetype at = 0;
    for (QStringView &field : fields) {
        while (at < text.size() && text[at] == u' ')
            ++at;
        if (at == text.size())
            return std::nullopt;
        const qsizetype start = at;
        while (at < text.size() && text[at] != u' ')
            ++at;
        field = text.sliced(start, at - start);
    }
    // The name is everything after the one space that ends the third field; with nothing
    // there, the line has three fields.
    if (at + 1 >= text.size())
        return std::nullopt;
    const auto pid = integer(fields[0]);
    const auto cpu = number(fields[1]);
    const auto kib = number(fields[2]);
    if (!pid || !cpu || !kib)
        return std::nullopt;
    // The factor is 1/1024, taking KiB to MiB: 20480 becomes 20.
    return ProcessSample{*pid, trimmedBlanks(text.sliced(at + 1)).toString(), *cpu,
                         *kib * 0.0009765625};
}

} // namespace

Parsed parse(QStringView listing)
{
    Parsed parsed;
    qsizetype at = 0;
    while (at < listing.size()) {
        // The last line may lack its line break; it then runs to the end of the text.
        qsizetype end = listing.indexOf(u'\n', at);
        if (end < 0)
            end = listing.size();
        if (end > at) {
            // A line that can't be read is skipped and adds nothing to the total, so it doesn't
            // spoil the rest of the listing.
            if (auto sample = line(listing.sliced(at, end - at))) {
                parsed.totalCpu += sample->cpu;
                parsed.samples.append(std::move(*sample));
            }
        }
        at = end + 1;
    }
    return parsed;
}

double machineLoad(double totalCpu, int processors)
{
    // Per-process figures add up over all processors, so a total of 250 on 8 of them is 31.25. A
    // count below 1 is taken as 1 to avoid dividing by zero.
    return std::min(100.0, totalCpu / double(std::max(1, processors)));
}

QList<ProcessSample> top(QList<ProcessSample> samples, ProcessSort sort)
{
    const auto heavier = [sort](const ProcessSample &a, const ProcessSample &b) {
        return sort == ProcessSort::cpu ? a.cpu > b.cpu : a.memoryMB > b.memoryMB;
    };
    // A stable sort keeps processes of equal weight in the order of the listing, which also
    // decides who stays when the list is cut.
    std::stable_sort(samples.begin(), samples.end(), heavier);
    if (samples.size() > topCount)
        samples.resize(topCount);
    return samples;
}

std::optional<ResourceSnapshot> fromListing(const ProcessListing &listing, ProcessSort sort,
                                            std::optional<double> memoryUsedGB)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(listing.text);
    // The decoding happens when the result is turned into a QString, so the error can be asked for
    // only after that line. Invalid UTF-8 discards the whole listing.
    if (decoder.hasError())
        return std::nullopt;
    Parsed parsed = parse(text);
    ResourceSnapshot snapshot;
    // A finite load that comes with the listing is preferred; the sum over the processes stands in
    // otherwise. That sum covers every parsed line, not just the top ones.
    if (listing.machineLoad && std::isfinite(*listing.machineLoad))
        snapshot.cpuPercent = std::clamp(*listing.machineLoad, 0.0, 100.0);
    else
        snapshot.cpuPercent = machineLoad(parsed.totalCpu, listing.processors);
    // Without a usable figure the snapshot keeps its default for memory, and the process rows are
    // still delivered.
    if (memoryUsedGB && std::isfinite(*memoryUsedGB))
        snapshot.memoryUsedGB = std::max(0.0, *memoryUsedGB);
    snapshot.top = top(std::move(parsed.samples), sort);
    return snapshot;
}

std::optional<ResourceSnapshot> sample(ProcessSort sort, ProcessLister &lister,
                                       const MemoryCounters &memory)
{
    // Memory is read only once there is a listing; a failed listing yields no snapshot at all.
    const auto listing = lister.list();
    if (!listing)
        return std::nullopt;
    return fromListing(*listing, sort, memory.usedGB());
}

} // namespace ProcessSampler
