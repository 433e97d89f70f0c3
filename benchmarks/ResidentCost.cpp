// What Fenlo costs while it sits idle and collapsed: CPU time and resident memory over 30 s
// on its own virtual display. With --monitor it then opens the panel on the monitor tab and on
// the notes tab for as long each, and tells what the monitor adds while it is in view.
// Run: build/benchmarks/resident-cost [seconds] [--monitor]
#include "support/Processes.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// User plus system CPU seconds the process has used.
double cpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces, start after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status or /proc/PID/smaps_rollup, in megabytes.
double megabytes(qint64 pid, const char *file, const QByteArray &key)
{
    QFile status(QString("/proc/%1/%2").arg(pid).arg(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Clicks at a point of the virtual display; the pointer stays there.
void click(const QString &display, int x, int y)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    tool.waitForFinished(5000);
}

// CPU seconds over `seconds` with the panel open on the tab at `index` of the 1280-wide screen.
double openCost(const QString &display, qint64 pid, int index, int seconds)
{
    // Resting on the notch opens the panel; the tab bar starts 14 points in, 30 a button.
    click(display, 640, 10);
    QThread::msleep(500);
    click(display, (1280 - 660) / 2 + 14 + index * 30 + 13, 12);
    QThread::sleep(2);
    const double before = cpuSeconds(pid);
    QThread::sleep(seconds);
    return cpuSeconds(pid) - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 && argv[1][0] != '-' ? atoi(argv[1]) : 30;
    const bool monitor = app.arguments().contains(QStringLiteral("--monitor"));
    VirtualDisplay display;
    PrivateBus bus;
    QTemporaryDir config;
    if (!display.isRunning() || !bus.isRunning()) {
        std::fprintf(stderr, "could not start Xvfb or dbus-daemon\n");
        return 1;
    }
    QProcess fenlo;
    fenlo.setProcessEnvironment(
        fenloEnvironment(bus.address(), display.display(), config.path(), "en"));
    fenlo.start(FENLO_BINARY, {});
    if (!fenlo.waitForStarted())
        return 1;
    const qint64 pid = fenlo.processId();

    // Let start-up finish before measuring the idle state.
    QThread::sleep(5);
    const double cpuBefore = cpuSeconds(pid);
    QThread::sleep(seconds);
    const double cpuAfter = cpuSeconds(pid);

    std::printf("idle, collapsed, %d s:\n", seconds);
    std::printf("  cpu       %.3f %% of one core (%.2f s used)\n",
                100.0 * (cpuAfter - cpuBefore) / seconds, cpuAfter - cpuBefore);
    std::printf("  resident  %.1f MB (peak %.1f MB)\n", megabytes(pid, "status", "VmRSS"),
                megabytes(pid, "status", "VmHWM"));
    // Most of the resident set is library code shared with every other Qt program.
    std::printf("  of which  %.1f MB proportional share, %.1f MB private\n",
                megabytes(pid, "smaps_rollup", "Pss"),
                megabytes(pid, "smaps_rollup", "Private_Clean") +
                    megabytes(pid, "smaps_rollup", "Private_Dirty"));
    if (monitor) {
        const double onMonitor = openCost(display.display(), pid, 5, seconds);
        const double onNotes = openCost(display.display(), pid, 3, seconds);
        std::printf("open, %d s each:\n", seconds);
        std::printf("  monitor tab  %.3f %% of one core (%.2f s used)\n",
                    100.0 * onMonitor / seconds, onMonitor);
        std::printf("  notes tab    %.3f %% of one core (%.2f s used)\n",
                    100.0 * onNotes / seconds, onNotes);
        std::printf("  the monitor  %.1f ms of CPU a second\n",
                    1000.0 * (onMonitor - onNotes) / seconds);
    }
    fenlo.terminate();
    fenlo.waitForFinished(3000);
    return 0;
}
