// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/reader/SourceProcesses.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Between a reading process and the reader, a line is either an event (a JSON object, passed
// on) or one of these, which say how the reading goes.
//   @items N   the process has N items
//   @item K    it starts on item K
//   @source    the item it was on counted as a calendar read
//   @done      it read every item it could
namespace {

using Clock = ReaderClock;
using namespace std::chrono_literals;

// How long past its share an item may run before its process is killed: the item is meant to
// give up by itself at its share, keeping what it found.
constexpr auto grace = 500ms;
// After the deadline, how long the reader waits for what the stopped processes had written.
constexpr auto drainTime = 100ms;
// No event line is longer; a longer one is dropped.
constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;
// What a later sequence may hold back while an earlier one reads; as much as Fenlo takes.
constexpr qsizetype maxHeldBytes = 16 * 1024 * 1024;

// Writes whole lines to the reader; a process that cannot write has no one to read for.
class Channel
{
public:
    explicit Channel(int fd) : m_fd(fd) {}

    void write(const QByteArray &bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count =
                ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                ::_exit(1);
            done += count;
        }
    }
    void marker(const char *name, int value = -1) const
    {
        QByteArray line = QByteArray("@") + name;
        if (value >= 0)
            line += ' ' + QByteArray::number(value);
        write(line + '\n');
    }

private:
    int m_fd;
};

// The body of a reading process, from item `first` on.
[[noreturn]] void readSequence(const SourceSequence &sequence, int first, int fd,
                               Clock::time_point deadline)
{
    const Channel channel(fd);
    const int count = sequence.open ? std::max(sequence.open(deadline), 0) : 0;
    channel.marker("items", count);
    const LineOut out = [&channel](const QByteArray &line) { channel.write(line); };
    for (int index = first; index < count; ++index) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        channel.marker("item", index);
        const Clock::time_point itemDeadline =
            now + itemShare(deadline - now, count - index, sequence.maxShare);
        if (sequence.read(index, itemDeadline, out))
            channel.marker("source");
    }
    channel.marker("done");
    ::_exit(0);
}

std::optional<int> markerValue(const QByteArray &line, const QByteArray &name)
{
    if (!line.startsWith(name + ' '))
        return std::nullopt;
    bool ok = false;
    const int value = line.mid(name.size() + 1).toInt(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

// One sequence and the process reading it now, if any.
struct Reading
{
    const SourceSequence *sequence = nullptr;
    int next = 0;   // where the next process starts
    int items = -1; // as a process said
    int current = -1;
    pid_t pid = -1;
    int fd = -1;
    QByteArray pending;
    bool droppingLine = false;
    Clock::time_point killAt = Clock::time_point::max();
    bool killed = false;
    bool done = false; // the process read all it could
    bool over = false; // no process is to read any more
    QList<QByteArray> held;
    qsizetype heldBytes = 0;
};

class Supervisor
{
public:
    Supervisor(const std::vector<SourceSequence> &sequences, Clock::time_point deadline,
               const LineOut &relay)
        : m_deadline(deadline), m_relay(relay)
    {
        for (const SourceSequence &sequence : sequences) {
            Reading reading;
            reading.sequence = &sequence;
            m_readings.push_back(reading);
        }
    }

    int run()
    {
        for (;;) {
            for (Reading &reading : m_readings) {
                if (!reading.over && reading.pid < 0)
                    start(reading);
            }
            passOnHeld();
            const Clock::time_point now = Clock::now();
            if (now >= m_deadline || std::all_of(m_readings.begin(), m_readings.end(),
                                                 [](const Reading &r) { return r.over; }))
                break;
            Clock::time_point wake = m_deadline;
            for (Reading &reading : m_readings) {
                if (reading.pid < 0 || reading.killed)
                    continue;
                if (now >= reading.killAt)
                    kill(reading);
                else
                    wake = std::min(wake, reading.killAt);
            }
            waitForOutput(wake);
        }
        // Out of time: stop every process, but keep the lines it had written.
        for (Reading &reading : m_readings) {
            if (reading.pid >= 0)
                kill(reading);
        }
        const Clock::time_point drainEnd = Clock::now() + drainTime;
        while (Clock::now() < drainEnd && std::any_of(m_readings.begin(), m_readings.end(),
                                                      [](const Reading &r) { return r.pid >= 0; }))
            waitForOutput(drainEnd);
        for (Reading &reading : m_readings) {
            reading.over = true;
            if (reading.pid >= 0)
                end(reading, false);
        }
        passOnHeld();
        return m_sources;
    }

private:
    void start(Reading &reading)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            reading.over = true;
            return;
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // A reader that is gone leaves no one to read for.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            // Only the reader holds Fenlo's end of the output, so it ends when the reader does.
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0)
                ::dup2(null, STDOUT_FILENO);
            readSequence(*reading.sequence, reading.next, fds[1], m_deadline);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            reading.over = true;
            return;
        }
        reading.pid = pid;
        reading.fd = fds[0];
        reading.current = -1;
        reading.killAt = Clock::time_point::max();
        reading.killed = false;
        reading.done = false;
    }

    static void kill(Reading &reading)
    {
        ::kill(reading.pid, SIGKILL);
        reading.killed = true;
    }

    // Done with the process: it closed its output (it ended, or was killed), or the reader has
    // no more time to wait for it.
    void end(Reading &reading, bool closed = true)
    {
        // Once its output is closed it is on its way out; otherwise it may be stuck anywhere.
        ::kill(reading.pid, SIGKILL);
        ::waitpid(reading.pid, nullptr, closed ? 0 : WNOHANG);
        ::close(reading.fd);
        reading.pid = -1;
        reading.fd = -1;
        reading.pending.clear();
        reading.droppingLine = false;
        // A process that failed before its first item would fail again.
        if (reading.done || reading.current < 0) {
            reading.over = true;
            return;
        }
        // The item it was on is skipped; a new process goes on from the next.
        reading.next = reading.current + 1;
        if (reading.next >= reading.items)
            reading.over = true;
    }

    void waitForOutput(Clock::time_point until)
    {
        std::vector<pollfd> fds;
        std::vector<Reading *> owners;
        for (Reading &reading : m_readings) {
            if (reading.pid >= 0) {
                fds.push_back(pollfd{reading.fd, POLLIN, 0});
                owners.push_back(&reading);
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        const int timeout = int(std::clamp<qint64>(left.count(), 0, 60000));
        if (::poll(fds.data(), nfds_t(fds.size()), timeout) <= 0)
            return;
        char buffer[65536];
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0)
                take(*owners[i], QByteArray::fromRawData(buffer, count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                end(*owners[i]);
        }
    }

    void take(Reading &reading, const QByteArray &chunk)
    {
        qsizetype from = 0;
        while (from < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', from);
            if (newline < 0) {
                if (!reading.droppingLine)
                    reading.pending += chunk.mid(from);
                if (reading.pending.size() > maxLineBytes) {
                    reading.pending.clear();
                    reading.droppingLine = true;
                }
                return;
            }
            if (!reading.droppingLine) {
                reading.pending += chunk.mid(from, newline - from);
                handle(reading, reading.pending);
            }
            reading.pending.clear();
            reading.droppingLine = false;
            from = newline + 1;
        }
    }

    void handle(Reading &reading, const QByteArray &line)
    {
        if (line.startsWith('{')) {
            passOn(reading, line + '\n');
        } else if (const auto items = markerValue(line, "@items")) {
            reading.items = *items;
        } else if (const auto item = markerValue(line, "@item")) {
            reading.current = *item;
            const Clock::time_point now = Clock::now();
            reading.killAt = now +
                             itemShare(m_deadline - now, std::max(reading.items - *item, 1),
                                       reading.sequence->maxShare) +
                             grace;
        } else if (line == "@source") {
            ++m_sources;
        } else if (line == "@done") {
            reading.done = true;
            reading.killAt = Clock::time_point::max();
        }
    }

    // Lines of a sequence pass on once every earlier sequence is over; until then they wait.
    void passOn(Reading &reading, const QByteArray &line)
    {
        if (earlierOver(reading)) {
            passOnHeld(reading);
            m_relay(line);
        } else if (reading.heldBytes + line.size() <= maxHeldBytes) {
            reading.held.append(line);
            reading.heldBytes += line.size();
        }
    }

    void passOnHeld(Reading &reading)
    {
        for (const QByteArray &line : std::as_const(reading.held))
            m_relay(line);
        reading.held.clear();
        reading.heldBytes = 0;
    }

    void passOnHeld()
    {
        for (Reading &reading : m_readings) {
            if (earlierOver(reading))
                passOnHeld(reading);
        }
    }

    bool earlierOver(const Reading &reading) const
    {
        for (const Reading &earlier : m_readings) {
            if (&earlier == &reading)
                return true;
            if (!earlier.over)
                return false;
        }
        return true;
    }

    const Clock::time_point m_deadline;
    const LineOut &m_relay;
    std::vector<Reading> m_readings;
    int m_sources = 0;
};

} // namespace

ReaderClock::duration itemShare(ReaderClock::duration left, int itemsLeft,
                                ReaderClock::duration maxShare)
{
    if (left <= ReaderClock::duration::zero())
        return ReaderClock::duration::zero();
    const ReaderClock::duration equal = left / std::max(itemsLeft, 1);
    return std::min({std::max(equal, minItemShare), maxShare, left});
}

int readInProcesses(const std::vector<SourceSequence> &sequences, ReaderClock::time_point deadline,
                    const LineOut &relay)
{
    return Supervisor(sequences, deadline, relay).run();
}
