// SPDX-License-Identifier: GPL-3.0-or-later
// What Fenlo costs while it runs all day, beside the floor (resident-floor: the least a Qt Quick
// program with Fenlo's heartbeat costs) and a panel users already run (tint2), all three on one
// composited virtual display under openbox in one run: idle and collapsed with the pointer away
// (each alone, the others stopped, so that the X server's work is each one's own), collapsed
// while the pointer circles elsewhere on the screen, collapsed while a player plays (the wave
// moving), and idle again after the panel was opened and closed across its tabs; how many
// frames an opening and a closing draw, and how long each opening and closing took.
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

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <signal.h>
#include <unistd.h>

namespace {

// Xvfb's screen is 1280 × 800 and reserves no top strip: the notch is 190 × 24 at x 545, the
// open panel 660 × 214 at x 310, and its tab buttons 27 wide and 3 apart from x 324 on.
const QRect panelArea(310, 0, 660, 214);
constexpr int bodyRow = 180;
constexpr int tabButtons = 6;
// Where the pointer rests, and the circle it runs while it moves elsewhere: far below the
// notch and the open panel, once every two seconds, one step a frame.
const QPoint restingPointer(640, 600);
const QPoint circleCentre(640, 560);
constexpr int circleRadius = 150;
constexpr int circleMs = 2000;
constexpr int pointerStepMs = 16;

// What each of a process's threads has used so far: nanoseconds on a CPU (the scheduler's own
// count; /proc/PID/stat counts in ticks of 10 ms, too coarse for a program this quiet) and
// context switches, voluntary and not: each is a wake-up or a preemption.
struct ThreadUse
{
    QByteArray name;
    double nanoseconds = 0;
    qint64 switches = 0;
};

QHash<QString, ThreadUse> threadUse(qint64 pid)
{
    const QString tasks = QString("/proc/%1/task").arg(pid);
    QHash<QString, ThreadUse> use;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadUse thread;
        QFile comm(tasks + "/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            thread.name = comm.readAll().trimmed();
        QFile schedstat(tasks + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            thread.nanoseconds = schedstat.readAll().split(' ').value(0).toDouble();
        QFile status(tasks + "/" + task + "/status");
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:") ||
                    line.startsWith("nonvoluntary_ctxt_switches:"))
                    thread.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        use.insert(task, thread);
    }
    return use;
}

// The use between two samples: threads that ended meanwhile take their last moments along.
ThreadUse useBetween(const QHash<QString, ThreadUse> &before,
                     const QHash<QString, ThreadUse> &after)
{
    ThreadUse sum;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const ThreadUse earlier = before.value(it.key());
        sum.nanoseconds += it.value().nanoseconds - earlier.nanoseconds;
        sum.switches += it.value().switches - earlier.switches;
    }
    return sum;
}

// Each thread's wake-ups between two samples, by thread name (threads of one name summed),
// busiest first.
QList<std::pair<QByteArray, double>> switchesByName(const QHash<QString, ThreadUse> &before,
                                                    const QHash<QString, ThreadUse> &after,
                                                    double seconds)
{
    QHash<QByteArray, qint64> byName;
    for (auto it = after.begin(); it != after.end(); ++it)
        byName[it.value().name] += it.value().switches - before.value(it.key()).switches;
    QList<std::pair<QByteArray, double>> rates;
    for (auto it = byName.begin(); it != byName.end(); ++it)
        rates.append({it.key(), it.value() / seconds});
    std::sort(rates.begin(), rates.end(),
              [](const auto &a, const auto &b) { return a.second > b.second; });
    return rates;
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
    double wakeupsPerSecond = 0;
    double residentMB = 0;
    double proportionalMB = 0;
    double privateMB = 0;
    // Heap and other memory of its own making; the rest of the resident figure is pages of
    // libraries, fonts and shared memory it has touched.
    double anonymousMB = 0;
    int threads = 0;
    // Wake-ups a second by thread name, busiest first.
    QList<std::pair<QByteArray, double>> threadWakeups;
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

// Runs the event loop (the test player and the pointer's circle run from it) for `ms`.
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

// CPU and wake-ups over `seconds` and memory at the end, for each process, measured over the
// same interval.
QList<Figures> measure(const QList<qint64> &pids, int seconds)
{
    QList<QHash<QString, ThreadUse>> before;
    for (qint64 pid : pids)
        before.append(threadUse(pid));
    QElapsedTimer clock;
    clock.start();
    pause(seconds * 1000);
    const double elapsed = clock.nsecsElapsed() / 1e9;
    QList<Figures> result;
    for (int i = 0; i < pids.size(); ++i) {
        Figures figures = memoryOf(pids[i]);
        const QHash<QString, ThreadUse> after = threadUse(pids[i]);
        const ThreadUse use = useBetween(before[i], after);
        figures.cpuPercent = 100.0 * use.nanoseconds / 1e9 / elapsed;
        figures.wakeupsPerSecond = use.switches / elapsed;
        figures.threadWakeups = switchesByName(before[i], after, elapsed);
        result.append(figures);
    }
    return result;
}

// The programs compared, in the columns' order.
constexpr int fenloColumn = 0, floorColumn = 1, tint2Column = 2, columns = 3;

void printRow(const char *name, const QList<double> &values, const char *format,
              const QString &target = {})
{
    std::printf("  %-24s", name);
    for (double value : values)
        std::printf(format, value);
    if (values.size() > floorColumn && values[floorColumn] > 0)
        std::printf("%9.2f×", values[fenloColumn] / values[floorColumn]);
    else
        std::printf("%10s", "");
    if (!target.isEmpty())
        std::printf("   %s", qPrintable(target));
    std::printf("\n");
}

template <typename Value>
QList<double> column(const QList<Figures> &figures, Value Figures::*member)
{
    QList<double> values;
    for (const Figures &f : figures)
        values.append(double(f.*member));
    return values;
}

QString target(const char *what, bool met)
{
    return QString("target %1: %2").arg(what, met ? "met" : "missed");
}

void printFigures(const QString &title, const QList<Figures> &figures)
{
    std::printf("%s\n", qPrintable(title));
    printRow("cpu, % of one core", column(figures, &Figures::cpuPercent), "%10.3f");
    printRow("wake-ups a second", column(figures, &Figures::wakeupsPerSecond), "%10.1f");
    printRow("resident, MB", column(figures, &Figures::residentMB), "%10.1f");
    printRow("proportional share, MB", column(figures, &Figures::proportionalMB), "%10.1f");
    printRow("private, MB", column(figures, &Figures::privateMB), "%10.1f");
    printRow("anonymous, MB", column(figures, &Figures::anonymousMB), "%10.1f");
    printRow("threads", column(figures, &Figures::threads), "%10.0f");
    std::fflush(stdout);
}

// Fenlo's threads that woke, with how often a second.
void printThreadWakeups(const Figures &figures)
{
    std::printf("  %-24s", "Fenlo's, by thread");
    for (const auto &[name, rate] : figures.threadWakeups) {
        if (rate >= 0.05)
            std::printf(" %s %.1f", name.constData(), rate);
    }
    std::printf("\n");
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
}

// Moves the X pointer as a mouse does (through XTest, so that whatever watches the devices
// sees it too) around a circle far from the notch while it lives.
class CirclingPointer
{
public:
    explicit CirclingPointer(Display *display) : m_display(display)
    {
        m_steps.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_steps, &QTimer::timeout, [this] { step(); });
        m_clock.start();
        m_steps.start(pointerStepMs);
    }
    ~CirclingPointer()
    {
        XTestFakeMotionEvent(m_display, -1, restingPointer.x(), restingPointer.y(), CurrentTime);
        XFlush(m_display);
    }

private:
    void step()
    {
        const double angle = 2 * std::numbers::pi * double(m_clock.elapsed() % circleMs) / circleMs;
        XTestFakeMotionEvent(
            m_display, -1, circleCentre.x() + int(std::lround(circleRadius * std::cos(angle))),
            circleCentre.y() + int(std::lround(circleRadius * std::sin(angle))), CurrentTime);
        XFlush(m_display);
    }

    Display *m_display;
    QTimer m_steps;
    QElapsedTimer m_clock;
};

// Counts the frames Fenlo draws, from what the software render loop logs of each, and passes
// everything else it prints on.
class FrameCounter : public QObject
{
public:
    static constexpr char loggingRule[] = "qt.scenegraph.time.renderloop.debug=true";

    explicit FrameCounter(QProcess &process) : m_process(process)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        connect(&process, &QProcess::readyReadStandardError, this, &FrameCounter::read);
    }
    qint64 frames() const { return m_frames; }

private:
    void read()
    {
        m_pending += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end + 1);
            m_pending.remove(0, end + 1);
            if (line.contains("Frame rendered with"))
                ++m_frames;
            else
                std::fputs(line.constData(), stderr);
        }
    }

    QProcess &m_process;
    QByteArray m_pending;
    qint64 m_frames = 0;
};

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
    const qint64 xServer = childNamed(QCoreApplication::applicationPid(), "Xvfb");
    QProcessEnvironment env =
        fenloEnvironment(bus.address(), display.display(), config.path(), "en");
    env.insert("PULSE_SERVER", pulse.address());
    // The desktop's own programs keep their files in the run's folder too.
    QProcessEnvironment desktopEnv = env;
    desktopEnv.insert("HOME", config.path());
    desktopEnv.insert("XDG_CACHE_HOME", config.filePath("cache"));
    const auto xdotool = [&](const QStringList &args) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(5000);
    };
    Display *pointerDisplay = XOpenDisplay(qPrintable(display.display()));
    int xtestEvent, xtestError, xtestMajor, xtestMinor;
    if (!pointerDisplay ||
        !XTestQueryExtension(pointerDisplay, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)) {
        std::fprintf(stderr, "the X server offers no XTest\n");
        return 1;
    }

    SettingsPortal portal;
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address(), "portal");
    if (!app.arguments().contains("--no-portal") &&
        (!portalBus.registerService("org.freedesktop.portal.Desktop") ||
         !portalBus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal))) {
        std::fprintf(stderr, "could not offer the settings portal\n");
        return 1;
    }

    QProcess windowManager, compositor, fenlo, floor, tint2;
    for (QProcess *process : {&windowManager, &compositor, &tint2}) {
        process->setProcessEnvironment(desktopEnv);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
    }
    // It tells at length of every icon it looks up.
    tint2.setProcessChannelMode(QProcess::SeparateChannels);
    tint2.setStandardErrorFile(QProcess::nullDevice());
    windowManager.start("openbox", {"--sm-disable"});
    const bool managed = waitFor(
        [&] {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"});
            xprop.waitForFinished(3000);
            const QByteArray output = xprop.readAllStandardOutput();
            return output.contains("_NET_SUPPORTING_WM_CHECK(WINDOW)") &&
                   output.contains("_NET_CLIENT_LIST(WINDOW)");
        },
        10000);
    if (!managed) {
        std::fprintf(stderr, "could not start openbox\n");
        return 1;
    }
    ScreenReader screen(display.display());
    compositor.start("xcompmgr", {});
    if (!waitFor([&] { return screen.compositing(); }, 5000)) {
        std::fprintf(stderr, "could not start xcompmgr\n");
        return 1;
    }
    xdotool(
        {"mousemove", QString::number(restingPointer.x()), QString::number(restingPointer.y())});
    QProcessEnvironment fenloEnv = env;
    fenloEnv.insert("QT_LOGGING_RULES", FrameCounter::loggingRule);
    // Where Qt would otherwise log to the journal.
    fenloEnv.insert("QT_FORCE_STDERR_LOGGING", "1");
    fenlo.setProcessEnvironment(fenloEnv);
    FrameCounter frames(fenlo);
    floor.setProcessEnvironment(env);
    // What it prints (Qt's logging, say) goes where the benchmark's own errors go.
    floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fenlo.start(program, {});
    floor.start(RESIDENT_FLOOR, {});
    tint2.start("tint2", {});
    if (!fenlo.waitForStarted() || !floor.waitForStarted())
        return 1;
    if (!tint2.waitForStarted()) {
        std::fprintf(stderr, "could not start tint2\n");
        return 1;
    }
    const QList<qint64> pids{fenlo.processId(), floor.processId(), tint2.processId()};
    // The open body's width, read along a row near its edges: a tab's contents may cover the
    // middle.
    const auto bodyWidth = [&] {
        const QImage row = screen.grab(QRect(panelArea.x(), bodyRow, panelArea.width(), 1));
        const auto black = [&](int x) { return (row.pixel(x, 0) & 0xffffff) == 0; };
        const int margin = 4;
        return black(margin) && black(row.width() - 1 - margin) ? panelArea.width()
                                                                : blackRunWidth(row, 0);
    };
    const auto signalAllBut = [&](int spared, int signal) {
        for (int i = 0; i < pids.size(); ++i) {
            if (i != spared)
                ::kill(pid_t(pids[i]), signal);
        }
    };

    std::printf("%-26s%10s%10s%10s%10s\n", "", "Fenlo", "floor", "tint2", "÷ floor");
    // Let start-up finish before measuring.
    pause(5000);

    // Each alone: the other two are stopped meanwhile, so what the X server does is for the one
    // measured (and the compositor and window manager, idle too: the last measurement).
    // Fenlo's helper for the players, a process of its own, runs throughout and is shown apart.
    const qint64 adapter = childNamed(pids[fenloColumn], "fenlo-media-adapter");
    QList<Figures> idle;
    QList<double> serverPercent;
    double fenloFramesPerSecond = 0;
    std::optional<Figures> adapterIdle;
    for (int i = 0; i <= columns; ++i) {
        signalAllBut(i, SIGSTOP);
        pause(1000);
        const qint64 framesBefore = frames.frames();
        QList<qint64> measured{xServer};
        if (i < columns)
            measured.prepend(pids[i]);
        if (i == fenloColumn && adapter)
            measured.append(adapter);
        const QList<Figures> alone = measure(measured, seconds);
        if (i == fenloColumn) {
            fenloFramesPerSecond = double(frames.frames() - framesBefore) / seconds;
            if (adapter)
                adapterIdle = alone.last();
        }
        signalAllBut(i, SIGCONT);
        if (i < columns)
            idle.append(alone.first());
        serverPercent.append(alone[i < columns ? 1 : 0].cpuPercent);
    }
    pause(2000);
    printFigures(QString("idle, collapsed, pointer away, each alone (%1 s each)").arg(seconds),
                 idle);
    printRow("X server cpu, %", serverPercent.mid(0, columns), "%10.3f",
             target("Fenlo's ≤ 0.02", serverPercent[fenloColumn] <= 0.02));
    std::printf("  %-24s%10.3f  (all three stopped)\n", "X server cpu, %", serverPercent.last());
    std::printf("  %-24s%10.2f\n", "frames a second, Fenlo", fenloFramesPerSecond);
    printThreadWakeups(idle[fenloColumn]);
    if (adapterIdle)
        std::printf("  %-24s%10.3f %% cpu, %.1f wake-ups a second\n", "Fenlo's media adapter",
                    adapterIdle->cpuPercent, adapterIdle->wakeupsPerSecond);
    std::printf("  targets: Fenlo's wake-ups ≤ 1 a second: %s; Fenlo's cpu ≤ tint2's: %s\n",
                idle[fenloColumn].wakeupsPerSecond <= 1 ? "met" : "missed",
                idle[fenloColumn].cpuPercent <= idle[tint2Column].cpuPercent ? "met" : "missed");
    std::fflush(stdout);

    {
        CirclingPointer circling(pointerDisplay);
        pause(1000);
        const QList<Figures> moving = measure(pids + QList<qint64>{xServer}, seconds);
        std::printf("pointer circling elsewhere, collapsed, all three (%d s)\n", seconds);
        printRow("cpu, % of one core", column(moving, &Figures::cpuPercent).mid(0, columns),
                 "%10.3f");
        printRow("wake-ups a second", column(moving, &Figures::wakeupsPerSecond).mid(0, columns),
                 "%10.1f", target("Fenlo's ≤ 11", moving[fenloColumn].wakeupsPerSecond <= 11));
        std::printf("  %-24s%10.3f  (all three running)\n", "X server cpu, %",
                    moving.last().cpuPercent);
        printThreadWakeups(moving[fenloColumn]);
        std::fflush(stdout);
    }
    pause(1000);

    {
        TestPlayer player(bus.address(), "fenlotest");
        player.setPosition(42'000'000);
        player.setTrack("Test Song", {"Test Artist"}, 3600'000'000);
        player.setStatus("Playing");
        // The adapter reports the player, and the wave starts.
        pause(5000);
        // It may have been started again since.
        const qint64 playingAdapter = childNamed(pids[fenloColumn], "fenlo-media-adapter");
        QList<qint64> withAdapter = pids;
        if (playingAdapter)
            withAdapter.append(playingAdapter);
        const QList<Figures> playing = measure(withAdapter, seconds);
        printFigures(QString("music playing, collapsed (%1 s)").arg(seconds),
                     playing.mid(0, columns));
        if (playing.size() > columns)
            std::printf("  %-24s%10.3f %% cpu, %.1f wake-ups a second\n", "Fenlo's media adapter",
                        playing[columns].cpuPercent, playing[columns].wakeupsPerSecond);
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
            const double percent = measure({pids[fenloColumn]}, seconds)[0].cpuPercent;
            xdotool({"mousemove", QString::number(restingPointer.x()),
                     QString::number(restingPointer.y())});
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

    {
        // Frames drawn from the pointer's arrival until the panel has opened and rested, and
        // from its leaving until the panel has closed and rested, on the music tab.
        constexpr int times = 5;
        QList<qint64> opening, closing;
        for (int i = 0; i < times; ++i) {
            qint64 before = frames.frames();
            xdotool({"mousemove", "640", "10"});
            pause(1500);
            opening.append(frames.frames() - before);
            before = frames.frames();
            xdotool({"mousemove", QString::number(restingPointer.x()),
                     QString::number(restingPointer.y())});
            pause(2500);
            closing.append(frames.frames() - before);
        }
        std::printf("frames drawn, %d times each:\n", times);
        printTimes("opening", opening);
        printTimes("closing", closing);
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
            xdotool({"mousemove", QString::number(restingPointer.x()),
                     QString::number(restingPointer.y())});
            clock.start();
            if (waitFor([&] { return bodyWidth() == 0; }, 5000))
                closeMs.append(clock.elapsed());
            if ((i + 1) % every == 0) {
                std::printf(" %d: %.1f", i + 1, memoryOf(pids[fenloColumn]).residentMB);
                std::fflush(stdout);
            }
        }
        std::printf("\n  opened %d and closed %d of %d times\n", int(openMs.size()),
                    int(closeMs.size()), cycles);
        printTimes("opening, ms", openMs);
        printTimes("closing, ms", closeMs);
        pause(5000);
        const QList<Figures> after = measure(pids, seconds);
        printFigures(QString("idle, collapsed, after %1 cycles (%2 s)").arg(cycles).arg(seconds),
                     after);
        std::printf("  %-24s%10.1f  (after cycles − idle)\n", "resident growth, MB",
                    after[fenloColumn].residentMB - idle[fenloColumn].residentMB);
        std::printf("  %-24s%10.1f  (the rest: library, font and shared pages touched)\n",
                    "of it anonymous, MB",
                    after[fenloColumn].anonymousMB - idle[fenloColumn].anonymousMB);
    }

    for (QProcess *process : {&fenlo, &floor, &tint2, &compositor, &windowManager})
        stop(*process);
    XCloseDisplay(pointerDisplay);
    portalBus.unregisterObject("/org/freedesktop/portal/desktop");
    return 0;
}
