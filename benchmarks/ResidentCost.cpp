// SPDX-License-Identifier: GPL-3.0-or-later
// What Fenlo costs while it runs all day, side by side with the floor (resident-floor: the least
// a Qt Quick program with Fenlo's heartbeat costs), both on one composited virtual display in one
// run: idle and collapsed, collapsed while a player plays (the wave moving), and idle again after
// the panel was opened and closed across its tabs; and how long each opening and closing took.
//   build/benchmarks/resident-cost [--seconds S] [--cycles N] [--fenlo PROGRAM] [--no-portal]
//                                  [--monitor]
// S: how long each state is measured (30); N: open/close cycles (30); PROGRAM: another build
// of Fenlo to measure instead of this one. The session bus offers a settings portal, as desktops
// do, unless --no-portal.
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/TestPlayer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Xvfb's screen is 1280 wide and reserves no top strip: the notch is 190 × 24 at x 545, the
// open panel 660 × 214 at x 310, and its tab buttons 27 wide and 3 apart from x 324 on.
const QRect panelArea(310, 0, 660, 214);
constexpr int bodyRow = 180;
constexpr int tabButtons = 6;

// Nanoseconds each of the process's threads has spent on a CPU (the scheduler's own count;
// /proc/PID/stat counts in ticks of 10 ms, too coarse for a program this quiet).
QHash<QString, double> threadTimes(qint64 pid)
{
    const QString tasks = QString("/proc/%1/task").arg(pid);
    QHash<QString, double> times;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            times.insert(task, schedstat.readAll().split(' ').value(0).toDouble());
    }
    return times;
}

// CPU seconds between two samples: threads that ended meanwhile take their last moments along.
double cpuSecondsBetween(const QHash<QString, double> &before, const QHash<QString, double> &after)
{
    double nanoseconds = 0;
    for (auto it = after.begin(); it != after.end(); ++it)
        nanoseconds += it.value() - before.value(it.key(), 0);
    return nanoseconds / 1e9;
}

// A field of /proc/PID/status or /proc/PID/smaps_rollup, in kB.
double field(qint64 pid, const char *file, const QByteArray &key)
{
    QFile status(QString("/proc/%1/%2").arg(pid).arg(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble();
    }
    return -1;
}

// The first child of `parent` running `name`; 0 when there is none.
qint64 childNamed(qint64 parent, const QByteArray &name)
{
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray command =
            line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == parent && name.startsWith(command))
            return entry.toLongLong();
    }
    return 0;
}

// The desktop portal's settings, as desktops serve them: animations are on.
class SettingsPortal : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != "org.freedesktop.portal.Settings" || message.member() != "Read")
            return false;
        if (message.arguments().value(1).toString() == "enable-animations")
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        else
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                                     "Requested setting not found"));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

struct Figures
{
    double cpuPercent = 0;
    double residentMB = 0;
    double proportionalMB = 0;
    double privateMB = 0;
    // Heap and other memory of its own making; the rest of the resident figure is pages of
    // libraries, fonts and shared memory it has touched.
    double anonymousMB = 0;
    int threads = 0;
};

Figures memoryOf(qint64 pid)
{
    Figures figures;
    figures.residentMB = field(pid, "status", "VmRSS") / 1024;
    figures.proportionalMB = field(pid, "smaps_rollup", "Pss") / 1024;
    figures.privateMB = (field(pid, "smaps_rollup", "Private_Clean") +
                         field(pid, "smaps_rollup", "Private_Dirty")) /
                        1024;
    figures.anonymousMB = field(pid, "smaps_rollup", "Anonymous") / 1024;
    figures.threads = int(field(pid, "status", "Threads"));
    return figures;
}

// Runs the event loop (the test player answers from it) for `ms`.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pause(50);
    }
    return true;
}

// The first, the median and the slowest of the times taken.
void printTimes(const char *what, QList<qint64> times)
{
    if (times.isEmpty())
        return;
    const qint64 first = times.first();
    std::sort(times.begin(), times.end());
    std::printf("  %-24s  first %lld, median %lld, slowest %lld\n", what, first,
                times.at(times.size() / 2), times.last());
}

// CPU over `seconds` and memory at the end, for each process, measured over the same interval.
QList<Figures> measure(const QList<qint64> &pids, int seconds)
{
    QList<QHash<QString, double>> before;
    for (qint64 pid : pids)
        before.append(threadTimes(pid));
    pause(seconds * 1000);
    QList<Figures> result;
    for (int i = 0; i < pids.size(); ++i) {
        Figures figures = memoryOf(pids[i]);
        figures.cpuPercent = 100.0 * cpuSecondsBetween(before[i], threadTimes(pids[i])) / seconds;
        result.append(figures);
    }
    return result;
}

void printRow(const char *name, double fenlo, double floor, const char *format)
{
    std::printf("  %-24s", name);
    std::printf(format, fenlo);
    std::printf(format, floor);
    if (floor > 0)
        std::printf("%9.2f×", fenlo / floor);
    std::printf("\n");
}

void print(const QString &title, const Figures &fenlo, const Figures &floor)
{
    std::printf("%s\n", qPrintable(title));
    printRow("cpu, % of one core", fenlo.cpuPercent, floor.cpuPercent, "%10.3f");
    printRow("resident, MB", fenlo.residentMB, floor.residentMB, "%10.1f");
    printRow("proportional share, MB", fenlo.proportionalMB, floor.proportionalMB, "%10.1f");
    printRow("private, MB", fenlo.privateMB, floor.privateMB, "%10.1f");
    printRow("anonymous, MB", fenlo.anonymousMB, floor.anonymousMB, "%10.1f");
    printRow("threads", fenlo.threads, floor.threads, "%10.0f");
    std::fflush(stdout);
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = std::max(1, option(app.arguments(), "--seconds", 30));
    const int cycles = std::max(0, option(app.arguments(), "--cycles", 30));
    const int programAt = int(app.arguments().indexOf("--fenlo"));
    const QString program = programAt > 0 ? app.arguments().value(programAt + 1) : FENLO_BINARY;

    VirtualDisplay display;
    PrivateBus bus;
    PulseServer pulse;
    QTemporaryDir config;
    if (!display.isRunning() || !bus.isRunning() || !pulse.isRunning()) {
        std::fprintf(stderr, "could not start Xvfb, dbus-daemon or PulseAudio\n");
        return 1;
    }
    QProcessEnvironment env =
        fenloEnvironment(bus.address(), display.display(), config.path(), "en");
    env.insert("PULSE_SERVER", pulse.address());
    const auto xdotool = [&](const QStringList &args) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(5000);
    };

    SettingsPortal portal;
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address(), "portal");
    if (!app.arguments().contains("--no-portal") &&
        (!portalBus.registerService("org.freedesktop.portal.Desktop") ||
         !portalBus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal))) {
        std::fprintf(stderr, "could not offer the settings portal\n");
        return 1;
    }

    QProcess compositor, fenlo, floor;
    ScreenReader screen(display.display());
    compositor.setProcessEnvironment(env);
    compositor.start("xcompmgr", {});
    if (!waitFor([&] { return screen.compositing(); }, 5000)) {
        std::fprintf(stderr, "could not start xcompmgr\n");
        return 1;
    }
    xdotool({"mousemove", "640", "600"});
    for (QProcess *process : {&fenlo, &floor}) {
        process->setProcessEnvironment(env);
        // What they print (Qt's logging, say) goes where the benchmark's own errors go.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    fenlo.start(program, {});
    floor.start(RESIDENT_FLOOR, {});
    if (!fenlo.waitForStarted() || !floor.waitForStarted())
        return 1;
    const QList<qint64> pids{fenlo.processId(), floor.processId()};
    // The open body's width, read along a row near its edges: a tab's contents may cover the middle.
    const auto bodyWidth = [&] {
        const QImage row = screen.grab(QRect(panelArea.x(), bodyRow, panelArea.width(), 1));
        const auto black = [&](int x) { return (row.pixel(x, 0) & 0xffffff) == 0; };
        const int margin = 4;
        return black(margin) && black(row.width() - 1 - margin) ? panelArea.width()
                                                                : blackRunWidth(row, 0);
    };

    std::printf("%-26s%10s%10s%10s\n", "", "Fenlo", "floor", "ratio");
    // Let start-up finish before measuring.
    pause(5000);
    QList<Figures> idle = measure(pids, seconds);
    print(QString("idle, collapsed (%1 s)").arg(seconds), idle[0], idle[1]);

    {
        TestPlayer player(bus.address(), "fenlotest");
        player.setPosition(42'000'000);
        player.setTrack("Test Song", {"Test Artist"}, 3600'000'000);
        player.setStatus("Playing");
        // The adapter reports the player, and the wave starts.
        pause(5000);
        const qint64 adapter = childNamed(pids[0], "fenlo-media-adapter");
        QList<qint64> withAdapter = pids;
        if (adapter)
            withAdapter.append(adapter);
        const QList<Figures> playing = measure(withAdapter, seconds);
        print(QString("music playing, collapsed (%1 s)").arg(seconds), playing[0], playing[1]);
        if (playing.size() > 2)
            std::printf("  %-24s%10.3f  (the media adapter, a process of its own)\n",
                        "cpu, % of one core", playing[2].cpuPercent);
        player.setStatus("Paused");
        pause(2000);
    }

    if (app.arguments().contains("--monitor")) {
        // What the monitor adds while in view: the panel open on its tab against the notes tab.
        const auto openOn = [&](int tab) {
            xdotool({"mousemove", "640", "10"});
            waitFor([&] { return bodyWidth() == panelArea.width(); }, 5000);
            xdotool({"mousemove", QString::number(panelArea.x() + 14 + tab * 30 + 13), "12",
                     "click", "1"});
            pause(2000);
            const double percent = measure({pids[0]}, seconds)[0].cpuPercent;
            xdotool({"mousemove", "640", "600"});
            waitFor([&] { return bodyWidth() == 0; }, 5000);
            return percent;
        };
        const double onMonitor = openOn(5);
        const double onNotes = openOn(3);
        std::printf("open, %d s each, cpu %% of one core:\n", seconds);
        std::printf("  %-24s%10.3f\n  %-24s%10.3f\n", "monitor tab", onMonitor, "notes tab",
                    onNotes);
        std::printf("  %-24s%10.1f  ms of CPU a second\n", "the monitor",
                    10.0 * (onMonitor - onNotes));
        std::fflush(stdout);
    }

    if (cycles > 0) {
        std::printf("open/close cycles, each across the %d tab buttons; resident MB after:\n ",
                    tabButtons);
        // How long the pointer waits, read every 50 ms: to the full open body, and until the
        // body is gone.
        QList<qint64> openMs, closeMs;
        QElapsedTimer clock;
        const int every = std::max(1, cycles / 10);
        for (int i = 0; i < cycles; ++i) {
            xdotool({"mousemove", "640", "10"});
            clock.start();
            if (waitFor([&] { return bodyWidth() == panelArea.width(); }, 5000))
                openMs.append(clock.elapsed());
            for (int tab = 0; tab < tabButtons; ++tab) {
                xdotool({"mousemove", QString::number(panelArea.x() + 14 + tab * 30 + 13), "12",
                         "click", "1"});
                pause(250);
            }
            xdotool({"mousemove", "640", "600"});
            clock.start();
            if (waitFor([&] { return bodyWidth() == 0; }, 5000))
                closeMs.append(clock.elapsed());
            if ((i + 1) % every == 0) {
                std::printf(" %d: %.1f", i + 1, memoryOf(pids[0]).residentMB);
                std::fflush(stdout);
            }
        }
        std::printf("\n  opened %d and closed %d of %d times\n", int(openMs.size()),
                    int(closeMs.size()), cycles);
        printTimes("opening, ms", openMs);
        printTimes("closing, ms", closeMs);
        pause(5000);
        const QList<Figures> after = measure(pids, seconds);
        print(QString("idle, collapsed, after %1 cycles (%2 s)").arg(cycles).arg(seconds), after[0],
              after[1]);
        std::printf("  %-24s%10.1f  (after cycles − idle)\n", "resident growth, MB",
                    after[0].residentMB - idle[0].residentMB);
        std::printf("  %-24s%10.1f  (the rest: library, font and shared pages touched)\n",
                    "of it anonymous, MB", after[0].anonymousMB - idle[0].anonymousMB);
    }

    for (QProcess *process : {&fenlo, &floor, &compositor})
        stop(*process);
    portalBus.unregisterObject("/org/freedesktop/portal/desktop");
    return 0;
}
