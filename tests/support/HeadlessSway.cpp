// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/HeadlessSway.h"

#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {

// Debian's `nobody`: sway refuses to run as root, since it could not drop the rights again.
constexpr uid_t unprivileged = 65534;

} // namespace

// Builds a private sway session in a temporary folder and drives it through helper processes. The
// constructor writes a config, starts sway, waits until its Wayland and IPC sockets answer, then
// starts the virtual pointer helper. The first failure is kept in m_error and ends the setup, and
// isRunning() reads nothing else. Once m_socket is known, toolEnvironment() points swaymsg, grim
// and the pointer helper at this session. Cursor commands and screen reads each run a short-lived
// tool, while the pointer device methods talk to one long-lived process over its pipes.
HeadlessSway::HeadlessSway(const QSize &logicalSize, int scale, const QString &extraConfig)
{
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Owner-only access is what XDG_RUNTIME_DIR is required to have.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString config = m_dir.filePath(QStringLiteral("config"));
    {
        // The inner scope closes the file, so the whole config is on disk before sway reads it.
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // The mode is set in device pixels: 800x600 at scale 2 asks for 1600x1200, which sway lays
        // out as 800x600 logical pixels. The extra config comes last, so it can build on or
        // override these lines.
        file.write(QStringLiteral("xwayland disable\n"
                                  "default_border none\n"
                                  "output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                                  "output * bg #5b7fa6 solid_color\n")
                       .arg(logicalSize.width() * scale)
                       .arg(logicalSize.height() * scale)
                       .arg(scale)
                       .toUtf8() +
                   extraConfig.toUtf8());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these, neither sway nor what it launches can reach the session the test was started
    // from.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Naming the IPC socket in advance lets toolEnvironment() build the same path without asking
    // sway; the two must stay equal.
    env.insert(QStringLiteral("SWAYSOCK"), runtime + QStringLiteral("/sway-ipc.sock"));
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // No GPU in CI: draw in software.
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway.setProcessEnvironment(env);
    // Sway logs to stderr; merging the channels lets the readAll() below quote that log in the
    // error.
    m_sway.setProcessChannelMode(QProcess::MergedChannels);

    QString program = QStringLiteral("sway");
    QStringList arguments{QStringLiteral("-c"), config};
    // All three paths change owner while this process is still root. The folders are private to
    // their owner, so sway could not enter them or make its sockets there otherwise.
    if (::geteuid() == 0) {
        for (const QString &path : {m_dir.path(), runtime, config})
            if (::chown(QFile::encodeName(path).constData(), unprivileged, unprivileged) != 0)
                m_error = QStringLiteral("could not hand %1 to an unprivileged user").arg(path);
        // setpriv drops the ids and then executes sway in its own place, so m_sway still controls
        // the compositor itself.
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(unprivileged),
                                QStringLiteral("--regid=%1").arg(unprivileged),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    if (!m_error.isEmpty())
        return;
    m_sway.start(program, arguments);
    if (!m_sway.waitForStarted(5000)) {
        m_error = QStringLiteral("sway could not be started: ") + m_sway.errorString();
        return;
    }
    const bool ready = waitUntil(
        [&] {
            // An early exit ends the wait at once instead of using up the 15 seconds; the state is
            // checked again afterwards to tell it from success.
            if (m_sway.state() == QProcess::NotRunning)
                return true;
            // Sockets are listed only under the System filter. The lock file beside the Wayland
            // socket shares its prefix and is passed over by its suffix.
            const QStringList sockets =
                QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
            for (const QString &name : sockets)
                if (!name.endsWith(QLatin1String(".lock")))
                    m_socket = runtime + QLatin1Char('/') + name;
            // The order matters: swaymsg() needs m_socket through toolEnvironment(), and the two
            // cheap checks avoid starting a process before there is anything to talk to.
            return !m_socket.isEmpty() &&
                   QFile::exists(runtime + QStringLiteral("/sway-ipc.sock")) &&
                   swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")});
        },
        15000);
    if (!ready || m_sway.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("sway did not start: ") +
                  QString::fromLocal8Bit(m_sway.readAll()).trimmed().right(600);
        return;
    }
    // This has to follow the wait above, since the environment carries m_socket.
    m_pointer.setProcessEnvironment(toolEnvironment());
    m_pointer.start(QStringLiteral(VIRTUAL_POINTER),
                    {QString::number(logicalSize.width()), QString::number(logicalSize.height())});
    // A helper that exits also ends the wait, so its state is tested once more to report that as a
    // failure.
    if (!waitUntil([&] {
            return m_pointer.readAllStandardOutput().contains("ready") ||
                   m_pointer.state() == QProcess::NotRunning;
        }) ||
        m_pointer.state() == QProcess::NotRunning)
        m_error = QStringLiteral("sway took no virtual pointer: ") +
                  QString::fromLocal8Bit(m_pointer.readAllStandardError()).trimmed();
}

// The temporary QCoreApplication is gone before this returns, as a process may hold only one
// application object and the caller makes its own next. The compositor is returned even when it
// failed, so error() can be read. The caller must keep the result alive for as long as its
// application runs, because destroying it stops sway.
std::unique_ptr<HeadlessSway> HeadlessSway::forThisProcess(int argc, char **argv,
                                                           const QSize &logicalSize)
{
    std::unique_ptr<HeadlessSway> compositor;
    {
        QCoreApplication starter(argc, argv);
        compositor = std::make_unique<HeadlessSway>(logicalSize, 1);
    }
    if (compositor->isRunning()) {
        const QProcessEnvironment env =
            compositor->clientEnvironment(QProcessEnvironment::systemEnvironment());
        qputenv("WAYLAND_DISPLAY", env.value(QStringLiteral("WAYLAND_DISPLAY")).toLocal8Bit());
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "wayland");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return compositor;
}

// The pointer helper goes first, while the compositor it is connected to still runs. Each process
// gets 3 seconds to end on request before it is killed. Both are dealt with before the members are
// destroyed, so the temporary folder is removed last.
HeadlessSway::~HeadlessSway()
{
    for (QProcess *process : {&m_pointer, &m_sway}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QProcessEnvironment HeadlessSway::clientEnvironment(QProcessEnvironment base) const
{
    base.remove(QStringLiteral("DISPLAY"));
    // An absolute path: the client keeps its own runtime folder.
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    return base;
}

QProcessEnvironment HeadlessSway::toolEnvironment() const
{
    QProcessEnvironment env = clientEnvironment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("SWAYSOCK"), m_dir.filePath(QStringLiteral("runtime/sway-ipc.sock")));
    return env;
}

// Waits up to 5 seconds for the tool. A tool that cannot start, hangs, crashes or returns a
// nonzero code gives false.
bool HeadlessSway::swaymsg(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(QStringLiteral("swaymsg"), arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

QRect HeadlessSway::outputGeometry(const QString &name) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                           QStringLiteral("get_outputs")});
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return {};
    // Output that is not a JSON array yields an empty loop and so an empty rectangle, the same
    // result as for an unknown name.
    for (const QJsonValue &output : QJsonDocument::fromJson(tool.readAllStandardOutput()).array()) {
        if (output[QStringLiteral("name")].toString() != name ||
            !output[QStringLiteral("active")].toBool())
            continue;
        const QJsonValue rect = output[QStringLiteral("rect")];
        return QRect(rect[QStringLiteral("x")].toInt(), rect[QStringLiteral("y")].toInt(),
                     rect[QStringLiteral("width")].toInt(), rect[QStringLiteral("height")].toInt());
    }
    return {};
}

bool HeadlessSway::moveCursor(const QPoint &logical)
{
    return swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                    QStringLiteral("set"), QString::number(logical.x()),
                    QString::number(logical.y())});
}

// The release is sent only if the press was accepted. Button 3 becomes "button3" in sway's
// command.
bool HeadlessSway::click(int button)
{
    const auto act = [&](const char *action) {
        return swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                        QString::fromLatin1(action), QStringLiteral("button%1").arg(button)});
    };
    return act("press") && act("release");
}

// Sends one line and waits up to 5 seconds for one line back. The answer is gathered over several
// reads because a pipe may deliver it in pieces, and nothing but exactly "ok" and a newline counts
// as success.
bool HeadlessSway::pointerCommand(const QByteArray &command)
{
    if (m_pointer.state() != QProcess::Running)
        return false;
    m_pointer.write(command + '\n');
    QByteArray answer;
    const bool answered = waitUntil(
        [&] {
            answer += m_pointer.readAllStandardOutput();
            return answer.contains('\n') || m_pointer.state() != QProcess::Running;
        },
        5000);
    return answered && answer == "ok\n";
}

bool HeadlessSway::movePointer(const QPoint &logical)
{
    return pointerCommand(QStringLiteral("move %1 %2").arg(logical.x()).arg(logical.y()).toUtf8());
}

bool HeadlessSway::pressPointer()
{
    return pointerCommand("press");
}

bool HeadlessSway::releasePointer()
{
    return pointerCommand("release");
}

// For a 300x40 area at scale 2, grim delivers 600x80 pixels and the scaling keeps one of each 2x2
// block. A failed run gives a null image.
QImage HeadlessSway::grab(const QRect &logical) const
{
    QProcess grim;
    grim.setProcessEnvironment(toolEnvironment());
    grim.start(QStringLiteral("grim"), {QStringLiteral("-g"),
                                        QStringLiteral("%1,%2 %3x%4")
                                            .arg(logical.x())
                                            .arg(logical.y())
                                            .arg(logical.width())
                                            .arg(logical.height()),
                                        QStringLiteral("-")});
    if (!grim.waitForFinished(5000) || grim.exitCode() != 0)
        return {};
    QImage image;
    image.loadFromData(grim.readAllStandardOutput(), "PNG");
    // grim's own scaling blends neighbours; one pixel of each device-pixel block is exact.
    return image.scaled(logical.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

bool HeadlessSway::screenshot(const QString &path) const
{
    QProcess grim;
    grim.setProcessEnvironment(toolEnvironment());
    grim.start(QStringLiteral("grim"), {path});
    return grim.waitForFinished(5000) && grim.exitCode() == 0;
}
