// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/HeadlessGnome.h"

#include "support/Wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString hooksService = QStringLiteral("org.fenlo.ShellTest");
const QString hooksPath = QStringLiteral("/org/fenlo/ShellTest");
const QString waylandName = QStringLiteral("fenlo-gnome");
// The shell's own services it asks the bus to start; the rest of the desktop (the calendar
// server, evolution, the accessibility bus) stays out of the session.
const QStringList sessionServices{QStringLiteral("org.gnome.Shell.Notifications")};
constexpr int startTimeoutMs = 60000;
constexpr qint64 logTailBytes = 4000;

// Hands the content over in a single write(), as the kernel's uid_map and gid_map demand. Without
// O_CREAT a missing path is a failure, and so is a short write.
bool writeWhole(const char *path, const QByteArray &content)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), content.size()) == content.size();
    ::close(fd);
    return written;
}

// Reads errno at the moment it is called, so nothing that may change errno should stand between
// the failed call and this one.
QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// The children die with the test program, even when it crashes.
void dieWithParent(QProcess &process)
{
    // Runs in the child between fork and exec, and the setting lasts through the exec. The kernel
    // sends the signal when the thread that started the child ends, so these processes have to be
    // started from a thread that outlives them. It must be set before start().
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks with SIGTERM, then forces with SIGKILL once graceMs has passed, so a call takes up to
// graceMs plus 3 seconds. A process that was never started counts as not running and is left
// alone, which lets stop() run after a start that broke off half way.
void stopProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Rebuilds the tree by relative path: from /a/ext to /b, the file /a/ext/schemas/x.xml becomes
// /b/schemas/x.xml. Folders are made explicitly because QFile::copy makes none. It does not
// overwrite either, so a file already in the target makes the whole copy fail, and what was copied
// until then stays.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

// The policy lets any client own any name and send to any other, so test services need no rules of
// their own. With an empty serviceDir the servicedir element is left out, and such a bus finds no
// services to start. Both values go in through one arg() call, so a percent sign in the socket's
// path is not taken for a placeholder.
QString busConfig(const QString &socket, const QString &serviceDir)
{
    QString services;
    if (!serviceDir.isEmpty())
        services = QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceDir);
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                          "Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:path=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "%2"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
        .arg(socket, services);
}

// Set once this program has namespaces of its own.
bool isolated = false;

// Whether this program has its own network namespace, made here or by whoever started it.
bool hasOwnNetwork()
{
    if (isolated)
        return true;
    // Each link reads like "net:[4026532008]", and two processes in the same namespace give the
    // same text. readlink() does not terminate what it writes, so the buffers start zeroed and
    // their last byte is held back. If either link cannot be read the answer is no, since a
    // namespace of its own is then not proven.
    char own[64] = {};
    char machine[64] = {};
    return ::readlink("/proc/self/ns/net", own, sizeof own - 1) > 0 &&
           ::readlink("/proc/1/ns/net", machine, sizeof machine - 1) > 0 &&
           std::strcmp(own, machine) != 0;
}

} // namespace

// Returns an empty string on success and the reason otherwise. It must run while the process has a
// single thread, because the kernel refuses a new user namespace to a process with several. The
// order matters: namespaces first, then private mounts, then the new /tmp, and the loopback
// interface last. A failure part way leaves the earlier steps in force.
QString HeadlessGnome::isolateThisProcess()
{
    // Read before unshare(): inside a new user namespace that has no mapping yet, both calls would
    // give the overflow id instead of the real one.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        // errno is kept at once, before building the text can change it. Only EPERM leads to the
        // second try with a user namespace; if that fails too, the first refusal is what gets
        // reported.
        const bool denied = errno == EPERM;
        const QString refused = errnoText("could not unshare the mount and network namespaces");
        // Without the right to (an unprivileged user, many containers), a user namespace of the
        // program's own gives it.
        if (!denied || ::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return refused;
        // An unprivileged process may write gid_map only after setgroups has been denied, so this
        // order is fixed. A map line reads "inside outside count": for uid 1000, "0 1000 1" makes
        // that one user root within the namespace, which is what the mounts below need.
        if (!writeWhole("/proc/self/setgroups", "deny") ||
            !writeWhole("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
            !writeWhole("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return errnoText("could not map the user into its own namespace");
    }
    // Mounts made here must not reach the machine's namespace, nor its mounts come in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errnoText("could not make the mounts private");
    // The build and the sources may lie under /tmp themselves (a clone made there): the
    // folders that hold them stay in sight, bound from the machine's /tmp into the new one.
    const int machineTmp = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Opened before the tmpfs covers /tmp: the descriptor goes on pointing at the machine's
    // folder, which can no longer be reached by its path afterwards.
    if (machineTmp < 0)
        return errnoText("could not open /tmp");
    QStringList kept;
    for (const QString &path : {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                                QFileInfo(QStringLiteral(GTK_CLIENT)).canonicalFilePath()}) {
        if (!path.startsWith(QLatin1String("/tmp/")))
            continue;
        // Section 0 is the empty text before the first slash and section 1 is "tmp", so
        // /tmp/clone/build/test gives "clone". When the program and the GTK client lie under the
        // same top folder it is listed once, since a second mkdir() of it would fail.
        const QString top = path.section(QLatin1Char('/'), 2, 2);
        if (!top.isEmpty() && !kept.contains(top))
            kept.append(top);
    }
    // Mode 1777 gives the new /tmp the usual rights, writable by all and sticky. From here on,
    // files made in /tmp belong to this namespace and vanish with it.
    if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        ::close(machineTmp);
        return errnoText("could not mount a private /tmp");
    }
    for (const QString &top : std::as_const(kept)) {
        const QByteArray target = QFile::encodeName(QStringLiteral("/tmp/") + top);
        // The path goes through the open descriptor, so it names the folder in the covered /tmp
        // and not the empty one just made at the target. MS_REC brings along whatever is mounted
        // inside that folder.
        const QByteArray source =
            "/proc/self/fd/" + QByteArray::number(machineTmp) + '/' + QFile::encodeName(top);
        if (::mkdir(target.constData(), 0755) != 0 ||
            ::mount(source.constData(), target.constData(), nullptr, MS_BIND | MS_REC, nullptr) !=
                0) {
            // The text is made before the descriptor is closed, so that it tells of the failed
            // mkdir() or mount().
            const QString why = errnoText("could not keep a folder of /tmp in sight");
            ::close(machineTmp);
            return why + QStringLiteral(" (/tmp/%1)").arg(top);
        }
    }
    ::close(machineTmp);
    // Mutter checks that the X sockets' folder is there and open to all before it starts
    // XWayland.
    if (::mkdir("/tmp/.X11-unix", 01777) != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0)
        return errnoText("could not make /tmp/.X11-unix");
    // A new network namespace starts with its loopback interface down. The socket carries no
    // traffic; it is merely the handle that the interface ioctls need.
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return errnoText("could not open a socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first because SIOCSIFFLAGS replaces the whole set: writing IFF_UP alone
    // would clear the others.
    bool up = ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    }
    const QString why = up ? QString() : errnoText("could not bring the loopback interface up");
    ::close(sock);
    // Set only here, after every step has succeeded, as hasOwnNetwork() takes it as proof without
    // looking further.
    isolated = up;
    return why;
}

bool HeadlessGnome::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty();
}

HeadlessGnome::HeadlessGnome(const QStringList &extensionDirectories, const QSize &size)
    : m_size(size)
{
    // Qt hands back the existing connection when a name is used again, so the object's address in
    // the name keeps two shells in one process from sharing a connection.
    m_connectionName = QStringLiteral("fenlo-gnome-%1").arg(quintptr(this));
    // A failed start does not throw. stop() ends whatever was already running, while m_error stays
    // set, so isRunning() gives false and error() tells the reason.
    if (!start(extensionDirectories))
        stop();
}

HeadlessGnome::~HeadlessGnome()
{
    // After a failed start this is the second call of stop(); the processes are then no longer
    // running and are passed over.
    stop();
}

QString HeadlessGnome::home() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

// Each stage rests on the ones before it: the folders, then the extensions whose uuids go into the
// settings, then the buses, then the login service on the system bus, and the shell last. Each
// early return leaves its reason in m_error; the constructor does the cleaning up.
bool HeadlessGnome::start(const QStringList &extensionDirectories)
{
    if (!isInstalled()) {
        m_error = QStringLiteral("gnome-shell is not installed");
        return false;
    }
    // The abstract sockets of X displays belong to a network namespace. Without one of its own,
    // this shell's XWayland would meet the displays of the machine's session.
    if (!hasOwnNetwork()) {
        m_error = QStringLiteral("the test program shares the machine's X displays: call "
                                 "HeadlessGnome::isolateThisProcess() first in main");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    const QString shellData = home() + QStringLiteral("/.local/share/gnome-shell");
    for (const QString &path :
         {runtime, home() + QStringLiteral("/.config/glib-2.0/settings"),
          shellData + QStringLiteral("/extensions"), m_dir.filePath(QStringLiteral("services")),
          m_dir.filePath(QStringLiteral("shots"))})
        QDir().mkpath(path);
    // The XDG rules ask for a runtime folder that its owner alone can enter, which mkpath() does
    // not see to.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Without a display manager the shell warns once that the screen cannot lock, in a banner
    // where the panel is; this marks the warning as given.
    QFile(shellData + QStringLiteral("/lock-warning-shown")).open(QIODevice::WriteOnly);

    QStringList uuids;
    for (const QString &directory :
         QStringList{QStringLiteral(GNOME_TEST_HOOKS)} + extensionDirectories) {
        QString uuid;
        if (!installExtension(directory, &uuid))
            return false;
        // The settings hold a GVariant list of strings, so each uuid is quoted here and joined
        // with commas below, giving ['a@x', 'b@y']. installExtension() has already refused a uuid
        // with a quote in it, so none can break the list.
        uuids.append(QLatin1Char('\'') + uuid + QLatin1Char('\''));
    }
    {
        // The braces around this part close the file, and so flush it, before any process that
        // reads the settings is started.
        QFile keyfile(home() + QStringLiteral("/.config/glib-2.0/settings/keyfile"));
        if (!keyfile.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("could not write the shell's settings");
            return false;
        }
        // No animations, so that what a test sees has settled when the shell says it has; no
        // overview opened by a pointer in the corner; no blanking and no lock while a long
        // suite runs.
        keyfile.write(QStringLiteral("[org/gnome/shell]\n"
                                     "enabled-extensions=[%1]\n"
                                     "disable-user-extensions=false\n"
                                     "welcome-dialog-last-shown-version='999'\n"
                                     "[org/gnome/desktop/interface]\n"
                                     "enable-animations=false\n"
                                     "enable-hot-corners=false\n"
                                     "[org/gnome/desktop/session]\n"
                                     "idle-delay=uint32 0\n"
                                     "[org/gnome/desktop/screensaver]\n"
                                     "lock-enabled=false\n")
                          .arg(uuids.join(QStringLiteral(", ")))
                          .toUtf8());
    }
    // Copied before the bus starts, into the folder its configuration names. Where the machine has
    // no such file the copy does nothing and the session goes on without that service.
    for (const QString &service : sessionServices) {
        const QString file = service + QStringLiteral(".service");
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + file,
                    m_dir.filePath(QStringLiteral("services/")) + file);
    }

    // Both addresses are needed before the first bus starts: startBus() takes the socket's path
    // from the address, and shellEnvironment() passes both on to each process started below.
    m_sessionAddress = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    m_systemAddress = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("system_bus"));
    if (!startBus(m_sessionBus, QStringLiteral("session"), &m_sessionAddress) ||
        !startBus(m_systemBus, QStringLiteral("system"), &m_systemAddress))
        return false;

    const QString logPath = m_dir.filePath(QStringLiteral("shell.log"));
    m_login.setProcessEnvironment(shellEnvironment());
    // The buses, the login service and the shell all append to this one file, so error() can show
    // what any of them said last.
    m_login.setStandardErrorFile(logPath, QIODevice::Append);
    dieWithParent(m_login);
    // Debian's own Python, which has the GObject bindings, whatever else is first on the path.
    m_login.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(LOGIN1_STANDIN), m_systemAddress});
    QByteArray said;
    // The output is gathered, since "ready" may come in pieces. The wait also ends when the
    // process does, so a crash does not cost the full 10 seconds; the check after the wait tells
    // the two endings apart.
    if (!waitUntil(
            [&] {
                said += m_login.readAllStandardOutput();
                return said.contains("ready") || m_login.state() == QProcess::NotRunning;
            },
            10000) ||
        !said.contains("ready")) {
        m_error = QStringLiteral("the logind stand-in did not start");
        return false;
    }

    m_shell.setProcessEnvironment(shellEnvironment());
    m_shell.setStandardOutputFile(logPath, QIODevice::Append);
    m_shell.setStandardErrorFile(logPath, QIODevice::Append);
    dieWithParent(m_shell);
    m_shell.start(QStringLiteral("gnome-shell"),
                  {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                   QStringLiteral("--virtual-monitor"),
                   QStringLiteral("%1x%2").arg(m_size.width()).arg(m_size.height()),
                   QStringLiteral("--wayland-display=") + waylandName});
    if (!m_shell.waitForStarted(10000)) {
        m_error = QStringLiteral("gnome-shell could not be started: ") + m_shell.errorString();
        return false;
    }
    m_waylandSocket = runtime + QLatin1Char('/') + waylandName;
    static const QRegularExpression x11Line(QStringLiteral("Using public X11 display (:\\d+)"));
    // Returning true for a shell that has ended merely cuts the wait short; the state is looked at
    // again below. The display and the authority file are each kept once found, so later rounds
    // skip that search.
    const bool ready = waitUntil(
        [&] {
            if (m_shell.state() == QProcess::NotRunning)
                return true;
            if (m_x11Display.isEmpty()) {
                const QRegularExpressionMatch match = x11Line.match(log());
                if (match.hasMatch())
                    m_x11Display = match.captured(1);
            }
            if (m_xauthority.isEmpty()) {
                // The file's name ends in a part that differs from run to run, so it is looked for
                // by pattern; the leading dot makes QDir::Hidden necessary.
                const QStringList auth = QDir(runtime).entryList(
                    {QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
                if (!auth.isEmpty())
                    m_xauthority = runtime + QLatin1Char('/') + auth.first();
            }
            if (m_x11Display.isEmpty() || m_xauthority.isEmpty() || !QFile::exists(m_waylandSocket))
                return false;
            // Asked only when both sockets and the authority file are known. The 2 second limit
            // applies to one call, so an early call that gets no answer leaves time for further
            // rounds.
            const auto settled =
                callHooks(QStringLiteral("Settled"), {}, QStringLiteral("b"), 2000);
            return settled && settled->first().toBool();
        },
        startTimeoutMs);
    if (m_shell.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("gnome-shell ended at start");
        return false;
    }
    if (!ready) {
        // The message carries what was found so far, so an empty display or authority shows which
        // condition the shell never met.
        m_error = QStringLiteral("gnome-shell did not become ready in %1 s (X display '%2', "
                                 "authority '%3', test hooks %4)")
                      .arg(startTimeoutMs / 1000)
                      .arg(m_x11Display, m_xauthority,
                           QString::fromLatin1(
                               extensionState(QStringLiteral("fenlo-test-hooks@tests.fenlo.org")) ==
                                       ExtensionState::Enabled
                                   ? "enabled"
                                   : "not enabled"));
        return false;
    }
    return true;
}

// On success the extension lies in the private home under its own uuid, which the caller also gets
// to enable it. On failure m_error is set, and *uuid may already have been written.
bool HeadlessGnome::installExtension(const QString &directory, QString *uuid)
{
    QFile metadata(directory + QStringLiteral("/metadata.json"));
    if (!metadata.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no extension in %1").arg(directory);
        return false;
    }
    *uuid = QJsonDocument::fromJson(metadata.read(64 * 1024))
                .object()
                .value(QStringLiteral("uuid"))
                .toString();
    // The uuid becomes a folder's name and a quoted entry in the settings, so slashes, spaces and
    // quotes are refused. Broken JSON or a missing uuid gives an empty string, which fails here
    // too because the pattern needs at least one character.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9._@-]+$"));
    if (!valid.match(*uuid).hasMatch()) {
        m_error = QStringLiteral("the extension in %1 has no usable uuid").arg(directory);
        return false;
    }
    const QString target = home() + QStringLiteral("/.local/share/gnome-shell/extensions/") + *uuid;
    if (!copyTree(directory, target)) {
        m_error = QStringLiteral("could not install the extension in %1").arg(directory);
        return false;
    }
    // An extension's settings are read from its compiled schemas, which a source tree lacks.
    const QString schemas = target + QStringLiteral("/schemas");
    // Runs on the copy, so the source folder is not written to. An extension without schema files
    // skips this, and so does not need glib-compile-schemas.
    if (!QDir(schemas).entryList({QStringLiteral("*.gschema.xml")}).isEmpty()) {
        QProcess compiler;
        compiler.start(QStringLiteral("glib-compile-schemas"), {schemas});
        if (!compiler.waitForFinished(10000) || compiler.exitCode() != 0) {
            m_error = QStringLiteral("the schemas of %1 do not compile").arg(*uuid);
            return false;
        }
    }
    return true;
}

// The address is read, not changed: "unix:path=/x/runtime/bus" gives the socket /x/runtime/bus, on
// which the daemon is told to listen. Success means that a client could connect, not just that the
// daemon runs.
bool HeadlessGnome::startBus(QProcess &daemon, const QString &name, QString *address)
{
    const QString socket = address->mid(QStringLiteral("unix:path=").size());
    const QString config = m_dir.filePath(name + QStringLiteral("-bus.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("could not write the %1 bus's configuration").arg(name);
            return false;
        }
        // Only the session bus gets a folder of services; the system bus can start none and relies
        // on the login service being started by hand.
        const bool session = name == QLatin1String("session");
        file.write(
            busConfig(socket, session ? m_dir.filePath(QStringLiteral("services")) : QString())
                .toUtf8());
    }
    // Services the bus starts inherit this environment, and with it the XDG_RUNTIME_DIR by which
    // sweep() finds them later.
    daemon.setProcessEnvironment(shellEnvironment());
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(m_dir.filePath(QStringLiteral("shell.log")), QIODevice::Append);
    dieWithParent(daemon);
    // With --nofork the daemon stays the very process QProcess started. Were it to fork,
    // stopProcess() and the signal on the parent's death would miss it.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
    const QString connection = m_connectionName + QLatin1Char('-') + name;
    const bool up = daemon.waitForStarted(5000) &&
                    waitUntil(
                        [&] {
                            if (!QFile::exists(socket))
                                return false;
                            // The socket's file can exist before the daemon answers, so a real
                            // connection is tried. It has a name of its own, apart from
                            // m_connectionName, and is dropped after every try, because Qt would
                            // otherwise return the same failed connection the next time.
                            const bool connected =
                                QDBusConnection::connectToBus(*address, connection).isConnected();
                            QDBusConnection::disconnectFromBus(connection);
                            return connected;
                        },
                        5000);
    if (!up)
        m_error = QStringLiteral("the private %1 bus did not start").arg(name);
    return up;
}

QProcessEnvironment HeadlessGnome::shellEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would tie the shell to the session the tests were started from. Without the XDG_*_HOME
    // variables, settings and data fall back to folders under the private HOME, and without
    // LC_ALL, which outranks LANG, the locale set below takes effect.
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "QT_QPA_PLATFORM",
          "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
          "XDG_CACHE_HOME", "XDG_STATE_HOME", "LC_ALL", "LC_MESSAGES", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    // Makes the shell read the keyfile that start() wrote; with another backend those settings
    // would go unseen.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // No GPU in CI, and the same pixels on any machine: mesa draws in software.
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    return env;
}

// Ends the users of the buses before the buses themselves, then sweeps up what is left. It needs
// m_dir to be there still, since sweep() recognises processes by its path.
void HeadlessGnome::stop()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The shell ends XWayland and its own helpers as it goes.
    stopProcess(m_shell, 5000);
    for (QProcess *process : {&m_login, &m_systemBus, &m_sessionBus})
        stopProcess(*process, 3000);
    sweep();
}

// Whatever the session started and left behind (services the bus started, clients given
// clientEnvironment) shares its runtime folder: each such process is ended.
void HeadlessGnome::sweep() const
{
    if (!m_dir.isValid())
        return;
    // Entries in /proc/PID/environ are separated by zero bytes, so the closing zero makes the
    // whole value match: a folder named runtime2 would not count as runtime.
    const QByteArray marker =
        "XDG_RUNTIME_DIR=" + QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))) + '\0';
    const QString self = QString::number(::getpid());
    // Goes over /proc until a pass finds nothing more, since a process may start another while the
    // list is being read. After 3 seconds it gives up.
    waitUntil(
        [&] {
            bool any = false;
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                if (pid == self || pid.isEmpty() || !pid.front().isDigit())
                    continue;
                // Processes of other users cannot be opened and are passed over, as are those that
                // ended since the listing.
                QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                if (!environ.open(QIODevice::ReadOnly))
                    continue;
                // A zero is added so that the last entry matches even where the text does not end
                // in one.
                if (!(environ.read(1024 * 1024) + '\0').contains(marker))
                    continue;
                any = true;
                ::kill(pid.toInt(), SIGKILL);
            }
            return !any;
        },
        3000);
}

// An error from start() stays for the life of the object, so a shell that never became ready does
// not count as running.
bool HeadlessGnome::isRunning() const
{
    return m_error.isEmpty() && m_shell.state() == QProcess::Running;
}

// Empty while the shell runs. Afterwards it gives the reason from start(), or a general one when
// the shell ended later, followed by the last 4000 characters of the log.
QString HeadlessGnome::error() const
{
    if (isRunning())
        return {};
    const QString why = m_error.isEmpty() ? QStringLiteral("gnome-shell ended") : m_error;
    return why + QStringLiteral("\n--- end of the shell's log ---\n") + log().right(logTailBytes);
}

QString HeadlessGnome::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("shell.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The log grows with the session; what a test looks for is near its start or its end.
    constexpr qint64 most = 4 * 1024 * 1024;
    // A log of 5 MiB is read from 1 MiB on, so that at most the last 4 MiB are held in memory.
    if (file.size() > most)
        file.seek(file.size() - most);
    return QString::fromLocal8Bit(file.read(most));
}

// Changes the caller's environment so that a program started with it joins this session. The
// display, the authority and the socket are known only after a successful start; before that they
// would be set to empty strings. XDG_RUNTIME_DIR also marks the client for sweep().
QProcessEnvironment HeadlessGnome::clientEnvironment(QProcessEnvironment base) const
{
    // WAYLAND_SOCKET has to go because libwayland prefers it to WAYLAND_DISPLAY, which would lead
    // the client elsewhere.
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_SOCKET", "DBUS_STARTER_ADDRESS",
                             "DBUS_STARTER_BUS_TYPE", "SESSION_MANAGER"})
        base.remove(QString::fromLatin1(name));
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    base.insert(QStringLiteral("DISPLAY"), m_x11Display);
    base.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    base.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    base.insert(QStringLiteral("HOME"), home());
    base.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    base.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    base.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
    base.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
    // A client keeps its settings in memory, so it neither reads nor changes the keyfile the shell
    // uses, although both share one home.
    base.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return base;
}

QProcessEnvironment HeadlessGnome::gtkEnvironment(QProcessEnvironment base) const
{
    QProcessEnvironment env = clientEnvironment(std::move(base));
    // DISPLAY is set as well, so the backend is named to keep GTK from falling back to XWayland.
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    // No GPU here, and no accessibility bus to look for.
    env.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    return env;
}

// Gives nothing when there is no bus yet, on an error or a timeout, and when the reply's types
// differ from the signature. Callers may therefore take the arguments by index without checking
// their number or type. An empty signature expects a reply without arguments.
std::optional<QVariantList> HeadlessGnome::callHooks(const QString &method,
                                                     const QVariantList &arguments,
                                                     const QString &signature, int timeoutMs) const
{
    if (m_sessionAddress.isEmpty())
        return std::nullopt;
    // The first call makes the connection; later ones get the same one back by its name, until
    // stop() drops it.
    QDBusConnection bus = QDBusConnection::connectToBus(m_sessionAddress, m_connectionName);
    // One name serves as both the bus name and the interface.
    QDBusMessage call =
        QDBusMessage::createMethodCall(hooksService, hooksPath, hooksService, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature)
        return std::nullopt;
    return reply.arguments();
}

// Keeps the same contract as callHooks(), but speaks to the shell's own extension interface and so
// works without the test hooks. Its limit is fixed at 10 seconds.
std::optional<QVariantList> HeadlessGnome::callShell(const QString &method,
                                                     const QVariantList &arguments,
                                                     const QString &signature) const
{
    if (m_sessionAddress.isEmpty())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(m_sessionAddress, m_connectionName);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature)
        return std::nullopt;
    return reply.arguments();
}

bool HeadlessGnome::enableExtension(const QString &uuid)
{
    // No answer and an answer of false both give false. To know that the extension has reached its
    // new state, follow this with waitForExtensionState().
    const auto answer = callShell(QStringLiteral("EnableExtension"), {uuid}, QStringLiteral("b"));
    return answer && answer->first().toBool();
}

bool HeadlessGnome::disableExtension(const QString &uuid)
{
    const auto answer = callShell(QStringLiteral("DisableExtension"), {uuid}, QStringLiteral("b"));
    return answer && answer->first().toBool();
}

namespace {

QVariantMap asMap(const QVariant &value)
{
    // QtDBus leaves a map inside a reply unread, as a QDBusArgument, so it has to be cast before
    // its keys can be looked up.
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
}

} // namespace

HeadlessGnome::ExtensionState HeadlessGnome::extensionState(const QString &uuid) const
{
    const auto answer =
        callShell(QStringLiteral("GetExtensionInfo"), {uuid}, QStringLiteral("a{sv}"));
    if (!answer)
        return ExtensionState::Unknown;
    // The shell is written in JavaScript and sends its numbers as doubles, so the state 2 arrives
    // as 2.0. A reply without a state means that the shell does not know the extension, while a
    // state of another type is taken as Unknown.
    const QVariant state = asMap(answer->first()).value(QStringLiteral("state"));
    if (state.typeId() != QMetaType::Double)
        return state.isValid() ? ExtensionState::Unknown : ExtensionState::Uninstalled;
    // These are the shell's own numbers for its extension states; one that is not listed here
    // becomes Unknown rather than a wrong guess.
    switch (int(state.toDouble())) {
    case 1:
        return ExtensionState::Enabled;
    case 2:
        return ExtensionState::Disabled;
    case 3:
        return ExtensionState::Error;
    case 4:
        return ExtensionState::OutOfDate;
    case 5:
        return ExtensionState::Downloading;
    case 6:
        return ExtensionState::Initialized;
    case 99:
        return ExtensionState::Uninstalled;
    default:
        return ExtensionState::Unknown;
    }
}

QString HeadlessGnome::extensionError(const QString &uuid) const
{
    const auto answer =
        callShell(QStringLiteral("GetExtensionInfo"), {uuid}, QStringLiteral("a{sv}"));
    // Empty both when the shell reports no error and when it did not answer, so an empty result
    // alone does not prove that all went well.
    return answer ? asMap(answer->first()).value(QStringLiteral("error")).toString() : QString();
}

bool HeadlessGnome::waitForExtensionState(const QString &uuid, ExtensionState state, int timeoutMs)
{
    // A call without an answer reads as Unknown, so waiting for Unknown would also end when the
    // shell is merely silent.
    return waitUntil([&] { return extensionState(uuid) == state; }, timeoutMs);
}

// The hook answers with a position, and the move counts only if that is exactly the point asked
// for.
bool HeadlessGnome::movePointer(const QPoint &logical)
{
    const auto answer =
        callHooks(QStringLiteral("MovePointer"), {logical.x(), logical.y()}, QStringLiteral("ii"));
    return answer && QPoint(answer->at(0).toInt(), answer->at(1).toInt()) == logical;
}

bool HeadlessGnome::movePointerAlong(const QPoint &logical, int steps)
{
    // pointer() gives (-1, -1) when it gets no answer; without this check the path would start
    // from a point off the screen.
    const QPoint from = pointer();
    if (from == QPoint(-1, -1))
        return false;
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing puts the last step exactly on the target. From (100, 100) to
        // (200, 100) in 4 steps, x goes 125, 150, 175, 200.
        if (!movePointer(from + (logical - from) * i / steps))
            return false;
        // The condition is never true, so this is a plain pause of 15 ms after every step: 20
        // steps take at least 300 ms.
        waitUntil([] { return false; }, 15);
    }
    return true;
}

bool HeadlessGnome::press(int button)
{
    // The cast makes the argument travel as an unsigned D-Bus integer. The button stays down until
    // release() is called, also across tests unless GnomeSuite::TearDown() lets go of it, which it
    // does for button 1.
    return callHooks(QStringLiteral("Button"), {uint(button), true}, QString()).has_value();
}

bool HeadlessGnome::release(int button)
{
    return callHooks(QStringLiteral("Button"), {uint(button), false}, QString()).has_value();
}

bool HeadlessGnome::click(const QPoint &logical, int button)
{
    // Stops at the first step that fails, so nothing is pressed when the pointer did not arrive.
    return movePointer(logical) && press(button) && release(button);
}

QPoint HeadlessGnome::pointer() const
{
    const auto answer = callHooks(QStringLiteral("Pointer"), {}, QStringLiteral("iiu"));
    return answer ? QPoint(answer->at(0).toInt(), answer->at(1).toInt()) : QPoint(-1, -1);
}

bool HeadlessGnome::buttonHeld(int button) const
{
    // The third value holds the buttons as bits: button 1 is 1 << 8 = 256 and button 3 is 1 << 10
    // = 1024. Without an answer the result is false, the same as for a button at rest.
    const auto answer = callHooks(QStringLiteral("Pointer"), {}, QStringLiteral("iiu"));
    // Clutter's masks: button 1 at bit 8, up to button 5.
    return answer && button >= 1 && button <= 5 &&
           (answer->at(2).toUInt() & (1u << (7 + button))) != 0;
}

bool HeadlessGnome::screenshot(const QString &path) const
{
    // The shell writes the file, and a relative path would be resolved in its process, not in this
    // one; hence the absolute path.
    return callHooks(QStringLiteral("Screenshot"), {QFileInfo(path).absoluteFilePath()}, QString())
        .has_value();
}

QImage HeadlessGnome::screenshot() const
{
    // Shared by all shells in the process, so the names of kept pictures do not repeat within a
    // run; the process number sets runs apart.
    static int taken = 0;
    const QString path = m_dir.filePath(QStringLiteral("shots/shot-%1.png").arg(++taken));
    if (!screenshot(path))
        return {};
    QImage image(path);
    // Kept for a look after the run, when asked (/tmp is the test's own and goes with it).
    const QString keep = qEnvironmentVariable("FENLO_GNOME_SCREENSHOTS");
    if (!keep.isEmpty() && QDir().mkpath(keep))
        QFile::copy(path, keep + QStringLiteral("/gnome-%1-%2.png").arg(::getpid()).arg(taken));
    // The picture is in memory by now. Removing the file keeps a long suite from filling the
    // temporary folder.
    QFile::remove(path);
    // A fixed format without alpha lets tests compare pixels directly, whatever format the file
    // had. A picture that could not be read comes back null.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage HeadlessGnome::grab(const QRect &logical) const
{
    const QImage shot = screenshot();
    // The rectangle is applied to the picture's pixels as it is, so it fits only while one logical
    // unit is one pixel.
    return shot.isNull() ? shot : shot.copy(logical);
}

QList<HeadlessGnome::Notification> HeadlessGnome::notifications() const
{
    const auto answer = callHooks(QStringLiteral("Notifications"), {}, QStringLiteral("a(ss)"));
    QList<Notification> list;
    if (!answer)
        return list;
    // The values must be taken out in the order of the signature, an array of two strings each,
    // with every begin matched by its end. An empty list can mean either no notifications or no
    // answer.
    const QDBusArgument array = answer->first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Notification notification;
        array.beginStructure();
        array >> notification.title >> notification.body;
        array.endStructure();
        list.append(notification);
    }
    array.endArray();
    return list;
}

bool HeadlessGnome::clearNotifications()
{
    return callHooks(QStringLiteral("ClearNotifications"), {}, QString()).has_value();
}

bool HeadlessGnome::waitForNotification(const QString &title, int timeoutMs) const
{
    return waitUntil(
        [&] {
            const QList<Notification> list = notifications();
            // The title must match in full. A notification already there counts too, so clear the
            // list before the action under test if the same title may have been shown earlier.
            return std::any_of(list.begin(), list.end(),
                               [&](const Notification &n) { return n.title == title; });
        },
        timeoutMs);
}

QList<HeadlessGnome::Window> HeadlessGnome::windows() const
{
    const auto answer = callHooks(QStringLiteral("Windows"), {}, QStringLiteral("a(sssb(iiii))"));
    QList<Window> list;
    if (!answer)
        return list;
    const QDBusArgument array = answer->first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Window window;
        int x = 0, y = 0, width = 0, height = 0;
        array.beginStructure();
        array >> window.title >> window.appId >> window.type >> window.maximized;
        // The frame is a structure inside the structure, the (iiii) in the signature, so it needs
        // its own begin and end. The values 10, 20, 400, 300 give a window at (10, 20) that is 400
        // wide and 300 high.
        array.beginStructure();
        array >> x >> y >> width >> height;
        array.endStructure();
        array.endStructure();
        window.frame = QRect(x, y, width, height);
        list.append(window);
    }
    array.endArray();
    return list;
}

// Takes the first window with this exact title. found may be null, and it is written only on
// success, so a timeout leaves the caller's value as it was.
bool HeadlessGnome::waitForWindow(const QString &title, Window *found, int timeoutMs) const
{
    return waitUntil(
        [&] {
            for (const Window &window : windows())
                if (window.title == title) {
                    if (found)
                        *found = window;
                    return true;
                }
            return false;
        },
        timeoutMs);
}

// Starts the client and returns without waiting; call waitUntilReady() before relying on the
// window. The alpha byte is masked off and the colour padded to six digits: 0xff3ca65b becomes
// #3ca65b and 0x0000ff becomes #0000ff.
GtkTestWindow::GtkTestWindow(const HeadlessGnome &gnome, const Options &options)
{
    QStringList arguments{
        QStringLiteral(GTK_CLIENT),
        QStringLiteral("--title"),
        options.title,
        QStringLiteral("--app-id"),
        options.appId,
        QStringLiteral("--colour"),
        QStringLiteral("#%1").arg(options.colour & 0xffffff, 6, 16, QLatin1Char('0'))};
    if (options.maximized)
        arguments.append(QStringLiteral("--maximized"));
    if (!options.size.isEmpty())
        arguments += {QStringLiteral("--size"),
                      QStringLiteral("%1x%2").arg(options.size.width()).arg(options.size.height())};
    if (!options.copy.isEmpty())
        arguments += {QStringLiteral("--copy"), options.copy};
    // The option is repeated for each file, so names with spaces or commas need no quoting.
    for (const QString &file : options.dragFiles)
        arguments += {QStringLiteral("--drag"), file};
    if (options.busy)
        arguments.append(QStringLiteral("--busy"));
    m_process.setProcessEnvironment(gnome.gtkEnvironment(QProcessEnvironment::systemEnvironment()));
    // Errors go straight to the test's own output, which leaves standard output to the lines that
    // said() looks for.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dieWithParent(m_process);
    // Debian's own Python, which has the GTK bindings, whatever else is first on the path.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
}

GtkTestWindow::~GtkTestWindow()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input ends it.
    m_process.closeWriteChannel();
    // A client that does not react to the end of its input within 3 seconds is killed, so that the
    // window does not linger into the next test.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool GtkTestWindow::said(const QByteArray &line)
{
    // Reading empties the process's buffer, so everything is added to m_output; otherwise a line
    // seen while waiting for another would be lost.
    m_output += m_process.readAllStandardOutput();
    // Compares whole lines, so "ready" is not found inside a longer line.
    return m_output.split('\n').contains(line);
}

QByteArray GtkTestWindow::output()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

// A line said earlier counts at once. The wait also ends when the client does, and the last said()
// then picks up what it wrote before ending and decides the result.
bool GtkTestWindow::waitToSay(const QByteArray &line, int timeoutMs)
{
    return waitUntil([&] { return said(line) || m_process.state() == QProcess::NotRunning; },
                     timeoutMs) &&
           said(line);
}

bool GtkTestWindow::waitUntilReady(int timeoutMs)
{
    return waitToSay("ready", timeoutMs);
}

bool GtkTestWindow::copy(const QString &text, int timeoutMs)
{
    // A command is one line, so a line break in the text would end it early and leave the rest to
    // be read as another command.
    if (text.contains(QLatin1Char('\n')) || m_process.state() != QProcess::Running)
        return false;
    // Each copy is told apart by the lines before it.
    m_output += m_process.readAllStandardOutput();
    // With two copies confirmed before, the wait ends at the third "copied"; a plain search would
    // be satisfied by an old one.
    const int before = m_output.count("copied\n");
    m_process.write("copy " + text.toUtf8() + '\n');
    return waitUntil(
        [&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.count("copied\n") > before;
        },
        timeoutMs);
}
