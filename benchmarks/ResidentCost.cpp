// What Fenlo costs while it sits idle and collapsed: CPU time and resident memory over 30 s
// on its own virtual display. Run: build/benchmarks/resident-cost [seconds]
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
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
    fenlo.terminate();
    fenlo.waitForFinished(3000);
    return 0;
}
