// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/Processes.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

// Reads the first line a starting server prints, or an empty text if it never does.
QString readFirstLine(QProcess &process, int timeoutMs)
{
    // The deadline covers the whole line, while each wait below lasts at most 100 ms, so a server
    // that dies early is noticed soon.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired()) {
        // A false return may just mean 100 ms of silence; the wait is given up only when the
        // process is gone as well.
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            break;
        output += process.readAllStandardOutput();
    }
    // A line without its newline may be cut short, so it counts as none. "99\n" gives "99", while
    // "99" alone gives an empty text.
    const int end = output.indexOf('\n');
    return end < 0 ? QString() : QString::fromUtf8(output.left(end)).trimmed();
}

// Asks first and kills after 3 seconds, so it can block for about 6 seconds at worst. Does nothing
// for a process that never started.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateBus::PrivateBus()
{
    // --nofork keeps the daemon as this QProcess's own child, which stop() can then end. The
    // address goes to descriptor 1, the output that readFirstLine() reads.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted(5000))
        m_address = readFirstLine(m_daemon, 5000);
}

PrivateBus::~PrivateBus()
{
    // The test's connection carries the address as its name; it is dropped while the daemon still
    // runs.
    QDBusConnection::disconnectFromBus(m_address);
    stop(m_daemon);
}

VirtualDisplay::VirtualDisplay(const QString &screen)
{
    // -displayfd makes Xvfb pick a free display and print its number once it accepts clients.
    // -noreset: by default the server resets when its last client leaves, killing whatever is
    // connecting at that moment, such as a window manager while a probe of it comes and goes.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    if (m_server.waitForStarted(5000)) {
        const QString number = readFirstLine(m_server, 10000);
        // A printed "99" becomes ":99". Without a number m_display stays empty, and isRunning()
        // reports false.
        if (!number.isEmpty())
            m_display = QLatin1Char(':') + number;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    stop(m_server);
}

PulseServer::PulseServer()
{
    m_running = start();
}

// The old daemon has to be gone first, since one QProcess runs one program at a time. m_dir stays,
// so address() does not change and clients can reconnect to it.
bool PulseServer::restart()
{
    stop(m_daemon);
    m_running = start();
    return m_running;
}

// True once the server answers a client, not merely once its process exists. The options skip the
// default startup script, keep the daemon in the foreground and stop it from exiting when idle.
// After a timeout the process may still run, until restart() or the destructor stops it.
bool PulseServer::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                    QStringLiteral("--load=module-null-sink sink_name=fenlo_test"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                        m_dir.filePath(QStringLiteral("native"))});
    if (!m_daemon.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        if (pactl({QStringLiteral("info")}) == 0)
            return true;
        // Serves as the pause between two tries, and returns early if the daemon dies, which then
        // ends the loop.
        m_daemon.waitForFinished(100);
    }
    return false;
}

PulseServer::~PulseServer()
{
    stop(m_daemon);
}

// Returns -1 when pactl cannot be started, crashes or takes over 5 seconds, so 0 alone means
// success.
int PulseServer::pactl(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), address());
    tool.setProcessEnvironment(env);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(5000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QProcessEnvironment fenloEnvironment(const QString &busAddress, const QString &display,
                                     const QString &configHome, const QString &language)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Lies inside the config folder, so each configHome brings a runtime folder of its own. The
    // XDG rules ask that only its owner can access it.
    const QString runtime = configHome + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LANGUAGE"), language);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL and LC_MESSAGES outrank LANG and would bring the tester's locale back in.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    // The test program runs with the offscreen platform, which the child would inherit and then
    // draw nothing on `display`.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}
