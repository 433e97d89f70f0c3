// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <optional>

// GNOME Shell 43 as a whole headless Wayland session of the test's own: `gnome-shell
// --headless` on one virtual monitor, drawing in software, with XWayland, a private session bus,
// a private system bus with a stand-in for logind, and a private home whose extensions are
// installed and enabled before the shell starts. Stopped when destroyed, with every process the
// session started.
//
// XWayland always takes the lowest free X display from :0, so a test program that uses this
// first calls isolateThisProcess() at the top of main, before any thread exists: the program
// and everything it starts then have a mount and network namespace of their own, where /tmp is
// empty and no other X server is seen.
//
// The shell always runs the tests' own extension (tests/support/gnome-shell/), through which
// the pointer is moved and pressed, the screen is read and the notifications shown are read.
// Starting takes some seconds: a test suite starts one shell for all its tests.
//
//     // first in main():  const QString why = HeadlessGnome::isolateThisProcess();
//     HeadlessGnome gnome({extensionFolder});  // a folder holding metadata.json
//     ASSERT_EQ(gnome.extensionState(uuid), HeadlessGnome::ExtensionState::Enabled);
//     ASSERT_TRUE(gnome.isRunning()) << gnome.error().toStdString();
//     fenlo.setProcessEnvironment(gnome.clientEnvironment(fenloEnvironment(...)));
//     gnome.movePointer({960, 10});
//     const QImage shot = gnome.screenshot();
class HeadlessGnome
{
public:
    // Extension states as org.gnome.Shell.Extensions gives them.
    enum class ExtensionState
    {
        Unknown = 0,
        Enabled = 1,
        Disabled = 2,
        Error = 3,
        OutOfDate = 4,
        Downloading = 5,
        Initialized = 6,
        Uninstalled = 99,
    };

    struct Notification
    {
        QString title;
        QString body;
        bool operator==(const Notification &other) const = default;
    };

    // A window as the shell sees it; `appId` is the Wayland application id, or the window
    // class of an X11 window; `type` is Meta's name for its type in lower case: "normal",
    // "dialog", "override-other" (an X11 override-redirect window such as Fenlo's panel)...
    struct Window
    {
        QString title;
        QString appId;
        QString type;
        bool maximized = false;
        QRect frame;
    };

    // Each of `extensionDirectories` holds an extension (its metadata.json names the UUID); it
    // is copied into the private home, its schemas compiled, and enabled. `size` is the virtual
    // monitor's, in pixels at scale 1.
    explicit HeadlessGnome(const QStringList &extensionDirectories = {},
                           const QSize &size = QSize(1920, 1080));
    ~HeadlessGnome();
    HeadlessGnome(const HeadlessGnome &) = delete;
    HeadlessGnome &operator=(const HeadlessGnome &) = delete;

    // Unshares the mount and network namespaces, makes the mounts private, puts a fresh tmpfs
    // on /tmp and brings the loopback interface up. Call first in main, single-threaded; the
    // answer is why it could not, or empty.
    static QString isolateThisProcess();
    // Whether gnome-shell is installed at all: the one reason to skip a GNOME test.
    static bool isInstalled();

    // Whether the shell started and still runs.
    bool isRunning() const;
    // Why it did not start or ended, with the end of the shell's log; empty while it runs.
    QString error() const;
    // What the shell has logged so far.
    QString log() const;

    QSize size() const { return m_size; }
    QString sessionBusAddress() const { return m_sessionAddress; }
    // XWayland's display (":0") and its authority file.
    QString x11Display() const { return m_x11Display; }
    QString xauthority() const { return m_xauthority; }
    // The Wayland socket, as an absolute path.
    QString waylandSocket() const { return m_waylandSocket; }
    // The private home the shell and its clients share.
    QString home() const;

    // `base` with what a client of this session needs: its Wayland socket and XWayland,
    // the session bus, the runtime folder and home, and GNOME as the desktop; no
    // QT_QPA_PLATFORM, so that a Qt program picks its platform as in a real session. Settings
    // of GSettings are kept in memory (there is no dconf service on the private bus). A base
    // XDG_CONFIG_HOME (Fenlo's own settings) is kept.
    QProcessEnvironment clientEnvironment(QProcessEnvironment base) const;
    // clientEnvironment for a GTK 4 program on Wayland drawing in software.
    QProcessEnvironment gtkEnvironment(QProcessEnvironment base) const;

    // Extensions at run time, through org.gnome.Shell.Extensions; each true when the shell
    // took the request.
    bool enableExtension(const QString &uuid);
    bool disableExtension(const QString &uuid);
    ExtensionState extensionState(const QString &uuid) const;
    // Why an extension is in the error state, as the shell tells it.
    QString extensionError(const QString &uuid) const;
    // Waits until the extension reaches `state`.
    bool waitForExtensionState(const QString &uuid, ExtensionState state, int timeoutMs = 5000);

    // The shell's own pointer, a virtual device moved and pressed as a hand would: its
    // motion with a button held reaches the client holding the press, so drags begin, and
    // Meta's cursor tracker follows it. Points are logical pixels of the stage; each call
    // returns once the shell has taken it.
    bool movePointer(const QPoint &logical);
    // Moves in small steps from where the pointer is, as a hand does (drags need motion).
    bool movePointerAlong(const QPoint &logical, int steps = 16);
    // Button 1 is the primary one, 3 the secondary.
    bool press(int button = 1);
    bool release(int button = 1);
    bool click(const QPoint &logical, int button = 1);
    // Where the shell sees the pointer; (-1, -1) when it cannot tell.
    QPoint pointer() const;
    // Whether the shell sees the button held.
    bool buttonHeld(int button = 1) const;

    // The whole stage as the shell draws it, without the cursor, one pixel per logical pixel
    // at scale 1; null when it could not be taken. With FENLO_GNOME_SCREENSHOTS=DIR set, each
    // is also kept in DIR (outside /tmp, which is the test program's own).
    QImage screenshot() const;
    bool screenshot(const QString &path) const;
    // Part of a screenshot.
    QImage grab(const QRect &logical) const;

    // The notifications the message tray took since the session settled or the last clear,
    // oldest first; the notices the shell gives at start are left out.
    QList<Notification> notifications() const;
    bool clearNotifications();
    // Waits until a notification with `title` has been taken; true if one was.
    bool waitForNotification(const QString &title, int timeoutMs = 5000) const;

    // Every window, bottom to top.
    QList<Window> windows() const;
    // Waits until a window titled `title` shows; gives it through `found`.
    bool waitForWindow(const QString &title, Window *found = nullptr, int timeoutMs = 10000) const;

private:
    bool start(const QStringList &extensionDirectories);
    bool installExtension(const QString &directory, QString *uuid);
    bool startBus(QProcess &daemon, const QString &name, QString *address);
    QProcessEnvironment shellEnvironment() const;
    // Calls a method of the test hooks; its answer when the call succeeded and the answer's
    // signature is `signature`, else nothing.
    std::optional<QVariantList> callHooks(const QString &method, const QVariantList &arguments,
                                          const QString &signature, int timeoutMs = 10000) const;
    std::optional<QVariantList> callShell(const QString &method, const QVariantList &arguments,
                                          const QString &signature) const;
    void stop();
    void sweep() const;

    QSize m_size;
    QTemporaryDir m_dir;
    QProcess m_sessionBus;
    QProcess m_systemBus;
    QProcess m_login;
    QProcess m_shell;
    QString m_sessionAddress;
    QString m_systemAddress;
    QString m_x11Display;
    QString m_xauthority;
    QString m_waylandSocket;
    QString m_connectionName;
    QString m_error;
};

// A GTK 4 window on a HeadlessGnome, as an ordinary Wayland application there
// (tests/support/GtkClient.py): one colour all over, a given title and application id,
// maximised when asked; it copies texts, and with files, a press on it and a move start a drag
// of them. Ended when destroyed.
class GtkTestWindow
{
public:
    struct Options
    {
        QString title = QStringLiteral("Fenlo test window");
        QString appId = QStringLiteral("org.fenlo.tests.GtkClient");
        bool maximized = false;
        // When not maximised; the shell places the window where it sees fit.
        QSize size;
        QRgb colour = 0xe09030;
        // Copied once the window has the focus.
        QString copy;
        QStringList dragFiles;
        // Keeps a core busy, so that its process heads a list by CPU.
        bool busy = false;
    };

    GtkTestWindow(const HeadlessGnome &gnome, const Options &options);
    ~GtkTestWindow();

    // Waits until the window is drawn (maximised, if asked).
    bool waitUntilReady(int timeoutMs = 15000);
    // Puts `text` on the clipboard; true once GTK holds it.
    bool copy(const QString &text, int timeoutMs = 5000);
    // Whether the client has printed `line` ("started", "dropped", "finished", "copied",
    // "cancelled REASON"), now or before.
    bool said(const QByteArray &line);
    bool waitToSay(const QByteArray &line, int timeoutMs = 5000);
    // All it has printed so far.
    QByteArray output();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};
