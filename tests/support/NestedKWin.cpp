// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/NestedKWin.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

// Runs KWin as a child process on a virtual X server, inside a temporary folder that holds its
// program copy, settings and socket. The constructor does the whole start and leaves at the first
// failure with m_error set, which is what isRunning() reads. Afterwards pointer and key input goes
// through xdotool to the X server, pictures are read back from that server, and clients connect
// through the socket in m_socket. A size of 1280 by 800 gives the screen "1280x800x24" and a KWin
// window equally large.
NestedKWin::NestedKWin(const QSize &size, const QString &busAddress)
    : m_x(QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()))
{
    if (!m_x.isRunning()) {
        m_error = QStringLiteral("no virtual X server to draw KWin into");
        return;
    }
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty()) {
        m_error = QStringLiteral("kwin_wayland is not installed (Debian's kwin-wayland)");
        return;
    }
    // KWin runs from a copy of its own: the installed program carries a file capability
    // (cap_sys_resource), and where the bounding set lacks it, as in many containers, such a
    // program cannot be started at all. KWin loads its platform plugin only into a program of
    // its own name.
    const QString program = m_dir.filePath(QStringLiteral("kwin_wayland"));
    if (!QFile::copy(installed, program)) {
        m_error = QStringLiteral("could not copy ") + installed;
        return;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test program's own environment may name an outer Wayland session, and its main function
    // sets QT_QPA_PLATFORM to offscreen; KWin must inherit neither.
    for (const char *name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Drawn in software without first trying OpenGL, which a virtual X server cannot serve.
    env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q"));
    m_kwin.setProcessEnvironment(env);
    m_kwin.setProcessChannelMode(QProcess::MergedChannels);
    m_kwin.start(program,
                 {QStringLiteral("--x11-display"), m_x.display(), QStringLiteral("--socket"),
                  QStringLiteral("kwin-test"), QStringLiteral("--no-lockscreen"),
                  QStringLiteral("--width"), QString::number(size.width()),
                  QStringLiteral("--height"), QString::number(size.height())});
    if (!m_kwin.waitForStarted(5000)) {
        m_error = QStringLiteral("KWin could not be started: ") + m_kwin.errorString();
        return;
    }
    // KWin creates its socket by name in XDG_RUNTIME_DIR, so this must match the folder and the
    // --socket argument above.
    m_socket = runtime + QStringLiteral("/kwin-test");
    // Ready once it listens and its window is on the X server.
    const bool ready = waitUntil(
        [&] {
            // An exit counts as an end of the wait too, so a crash is reported at once rather than
            // after 20 seconds. The socket is tested first because hasWindow() starts a process on
            // each call.
            return m_kwin.state() == QProcess::NotRunning ||
                   (QFile::exists(m_socket) && hasWindow());
        },
        20000);
    // The wait also succeeds when KWin has exited, hence the second look at its state.
    if (!ready || m_kwin.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("KWin did not start: ") +
                  QString::fromLocal8Bit(m_kwin.readAll()).trimmed().right(600);
        return;
    }
    m_screen = std::make_unique<ScreenReader>(m_x.display());
}

// KWin is stopped here, before the members go. They are destroyed in reverse order of declaration,
// so the X server in m_x outlives both KWin and the ScreenReader's connection to it.
NestedKWin::~NestedKWin()
{
    if (m_kwin.state() == QProcess::NotRunning)
        return;
    m_kwin.terminate();
    if (!m_kwin.waitForFinished(3000)) {
        m_kwin.kill();
        m_kwin.waitForFinished(3000);
    }
}

// Works on its own copy of `base`. Without DISPLAY a client cannot fall back to X and draw outside
// KWin.
QProcessEnvironment NestedKWin::clientEnvironment(QProcessEnvironment base) const
{
    base.remove(QStringLiteral("DISPLAY"));
    // An absolute path: the client keeps its own runtime folder.
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    return base;
}

// False when xdotool is missing, crashes, fails or takes over 5 seconds. True says that the input
// was sent, not that a client has handled it.
bool NestedKWin::xdotool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    tool.setProcessEnvironment(env);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

bool NestedKWin::hasWindow() const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // xwininfo prints window names in quotes; the opening quote ties the match to the start of a
    // name.
    return tool.waitForFinished(5000) && tool.exitCode() == 0 &&
           tool.readAllStandardOutput().contains("\"KDE Wayland Compositor");
}

bool NestedKWin::moveCursor(const QPoint &at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// Presses the left button wherever the pointer is, so moveCursor() comes first.
bool NestedKWin::click()
{
    return xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool NestedKWin::type(const QString &text)
{
    // The "--" ends the options, so text such as "-5" is typed and not parsed.
    return xdotool({QStringLiteral("type"), QStringLiteral("--"), text});
}

bool NestedKWin::key(const QString &name)
{
    return xdotool({QStringLiteral("key"), name});
}

// A null image when the start failed, as the reader is made only at its end.
QImage NestedKWin::grab(const QRect &area) const
{
    return m_screen ? m_screen->grab(area) : QImage();
}

bool NestedKWin::screenshot(const QString &path) const
{
    QProcess tool;
    tool.start(QStringLiteral("import"), {QStringLiteral("-display"), m_x.display(),
                                          QStringLiteral("-window"), QStringLiteral("root"), path});
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}
