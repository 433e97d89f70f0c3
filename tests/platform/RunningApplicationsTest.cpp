// SPDX-License-Identifier: GPL-3.0-or-later
// Applications on a virtual X server, with no window manager and under openbox: the windows of
// test programs are listed under their desktop entry's name or else their class, and quitting
// one asks its window to close, so that the program ends by itself; no other program is touched.
#include "platform/linux/X11Applications.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ostream>

// Each test runs twice, on the bare server and under openbox, as the fixture's bool parameter
// says. SetUp writes one desktop entry into a temporary folder, builds the X11Applications under
// test and, for the managed run, starts openbox before the test opens a window. Tests then start
// Window children, which print "ready" and are given a path for a record file, and look them up by
// process id. Listing is polled through listed(), while a quit is judged by the child's exit and
// record. PrintTo makes failed comparisons readable.
void PrintTo(const RunningApplication &application, std::ostream *out)
{
    *out << "{\"" << application.name.toStdString() << "\", \""
         << application.icon.toStdString() << "\", " << application.regular << '}';
}

namespace {

// A closable-window program, ended when the test is done with it.
class Window
{
public:
    // The program learns the record's path only through its arguments; `record` is where this
    // class reads it back, so both must name the same file. The start is asynchronous: call
    // waitForReady() before relying on the window.
    Window(const QString &display, const QString &record, const QStringList &arguments)
        : m_record(record)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        m_process.setProcessEnvironment(environment);
        m_process.start(CLOSABLE_WINDOW, arguments);
    }
    ~Window()
    {
        // Has no effect on a program that has already quit. Waiting afterwards keeps m_process
        // from being destroyed while its child still runs.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Output is collected across polls because "ready\n" may arrive in pieces, such as "rea" and
    // then "dy\n". A program that ends early stops the wait at once, and the second check tells
    // that case from success.
    bool waitForReady()
    {
        return waitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("ready\n") || m_process.state() == QProcess::NotRunning;
            },
            10000) &&
               m_output.contains("ready\n");
    }
    qint32 pid() const { return qint32(m_process.processId()); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Also false if the process was already seen to have ended, so call it once, straight after
    // the quit.
    bool waitForExit() { return m_process.waitForFinished(10000); }
    QProcess &process() { return m_process; }
    // A file that was never created reads as empty, which the tests take as "no close request
    // arrived".
    QByteArray record() const
    {
        QFile file(m_record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QProcess m_process;
    QString m_record;
    QByteArray m_output;
};

class RunningApplicationsTest : public ::testing::TestWithParam<bool>
{
protected:
    bool managed() const { return GetParam(); }

    void SetUp() override
    {
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("share/applications");
        ASSERT_TRUE(QDir().mkpath(folder));
        // StartupWMClass ties this entry to windows of class HarbourNotes. The index is asked for
        // "es-ES", so the "es" name, Notas del puerto, is the one expected.
        QFile entry(folder + "/harbour-notes.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Harbour Notes\n"
                    "Name[es]=Notas del puerto\nIcon=harbour-notes\nExec=harbour-notes %U\n"
                    "StartupWMClass=HarbourNotes\n");
        // Flushes the entry to disk before the index can look for it.
        entry.close();
        // Built before openbox starts, so in the managed run it has to notice a window manager
        // that appears later.
        applications = std::make_unique<X11Applications>(
            display.display().toLocal8Bit(),
            ApplicationIndex([folder] { return QStringList{folder}; }, {"es-ES"}));
        if (managed())
            startWindowManager();
    }

    void TearDown() override
    {
        // Not running in the bare run, where openbox was never started. Otherwise openbox ends
        // here, while the display is still up, since the members are destroyed only after
        // TearDown.
        if (manager.state() != QProcess::NotRunning) {
            manager.terminate();
            if (!manager.waitForFinished(3000))
                manager.kill();
            manager.waitForFinished(3000);
        }
    }

    void startWindowManager()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display.display());
        // Keeps the user's own openbox settings and cache out of the test.
        environment.insert("HOME", dir.path());
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        manager.setProcessEnvironment(environment);
        manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(manager.waitForStarted(5000)) << "openbox is not installed";
        // Openbox writes its client list once it has started up; a window mapped earlier may be
        // passed over.
        ASSERT_TRUE(waitUntil(
            [&] {
                // xprop prints "(WINDOW)" after a property's name only if the property is set, so
                // finding the bare name would prove nothing.
                QProcess xprop;
                xprop.start("xprop", {"-display", display.display(), "-root",
                                      "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"});
                xprop.waitForFinished(3000);
                const QByteArray output = xprop.readAllStandardOutput();
                return output.contains("_NET_SUPPORTING_WM_CHECK(WINDOW)") &&
                       output.contains("_NET_CLIENT_LIST(WINDOW)");
            },
            10000));
    }

    // `name` becomes the record's file name in `dir`, so the arguments must carry
    // dir.filePath(name) too. A window that is not ready fails the test without stopping it.
    std::unique_ptr<Window> open(const QString &name, const QStringList &arguments)
    {
        auto window = std::make_unique<Window>(display.display(), dir.filePath(name), arguments);
        EXPECT_TRUE(window->waitForReady()) << name.toStdString();
        return window;
    }

    // Until the applications include every one of `pids`.
    QHash<qint32, RunningApplication> listed(const QList<qint32> &pids)
    {
        // On a timeout the last answer is returned, so that the caller's comparison shows what was
        // missing. Unexpected extra applications are not waited out either.
        QHash<qint32, RunningApplication> found;
        waitUntil(
            [&] {
                found = applications->runningApplications();
                for (const qint32 pid : pids) {
                    if (!found.contains(pid))
                        return false;
                }
                return true;
            },
            10000);
        return found;
    }

    // Declared first and so destroyed last: the applications go before the server they talk to.
    VirtualDisplay display;
    QTemporaryDir dir;
    QProcess manager;
    std::unique_ptr<X11Applications> applications;
};

} // namespace

TEST_P(RunningApplicationsTest, NormalWindowsOfThisMachineAreApplications)
{
    EXPECT_TRUE(applications->runningApplications().isEmpty());
    // The windows that are no application's go first, so that they are known to the window
    // manager before the others are listed.
    const auto utility = open("utility", {"toolbox", "Toolbox", dir.filePath("utility"),
                                          "--type=utility"});
    // A process id from another machine could belong to an unrelated program here.
    const auto remote = open("remote", {"faraway", "Faraway", dir.filePath("remote"),
                                        "--machine=elsewhere.example"});
    const auto notes = open("notes", {"harbournotes", "HarbourNotes", dir.filePath("notes")});
    const auto plain = open("plain", {"quayside", "Quayside", dir.filePath("plain")});
    const auto dialogless =
        open("dialogless", {"lighthouse", "Lighthouse", dir.filePath("dialogless"), "--no-delete"});

    // Only the notes have a desktop entry; the others go by their class. A window that cannot be
    // asked to close is still an application.
    const QHash<qint32, RunningApplication> expected = {
        {notes->pid(), {"Notas del puerto", "harbour-notes", true}},
        {plain->pid(), {"Quayside", "quayside", true}},
        {dialogless->pid(), {"Lighthouse", "lighthouse", true}},
    };
    EXPECT_EQ(listed(expected.keys()), expected);

    // What one answer costs the main thread, for the monitor's budget; not a condition.
    constexpr int calls = 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        applications->runningApplications();
    // Nanoseconds to microseconds, then per call: 10,000,000 ns over 50 calls prints 200.
    std::printf("%s, five windows: %lld us a call\n", managed() ? "openbox" : "no window manager",
                clock.nsecsElapsed() / 1000 / calls);
}

TEST_P(RunningApplicationsTest, QuitAsksTheWindowToCloseAndTheProgramEndsByItself)
{
    const auto notes = open("notes", {"harbournotes", "HarbourNotes", dir.filePath("notes")});
    const auto plain = open("plain", {"quayside", "Quayside", dir.filePath("plain")});
    const auto dialogless =
        open("dialogless", {"lighthouse", "Lighthouse", dir.filePath("dialogless"), "--no-delete"});
    const auto utility = open("utility", {"toolbox", "Toolbox", dir.filePath("utility"),
                                          "--type=utility"});
    ASSERT_EQ(listed({notes->pid(), plain->pid(), dialogless->pid()}).size(), 3);

    // Nothing happens for what is no application, or one that cannot be asked.
    for (const qint32 pid : {0, -1, 999999, utility->pid(), dialogless->pid()})
        applications->quit(pid);
    applications->quit(notes->pid());
    ASSERT_TRUE(notes->waitForExit());
    // A killed program would report CrashExit instead.
    EXPECT_EQ(notes->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(notes->process().exitCode(), 0);
    const QByteArray record = notes->record();
    // The word is followed by the request's time, which mid(7) cuts out: "delete 4821" gives
    // "4821".
    EXPECT_TRUE(record.startsWith("delete ")) << record.constData();
    // Sent by us without a window manager: with the server's time, not "now".
    if (!managed())
        EXPECT_NE(record.mid(7).trimmed(), "0");

    // A condition that never holds makes this a plain half-second pause, in which a stray close
    // request would still arrive.
    waitUntil([] { return false; }, 500);
    for (Window *other : {plain.get(), dialogless.get(), utility.get()}) {
        EXPECT_TRUE(other->running());
        // Running alone is not enough: a program could have been asked and stayed.
        EXPECT_TRUE(other->record().isEmpty());
    }
    EXPECT_FALSE(applications->runningApplications().contains(notes->pid()));
}

INSTANTIATE_TEST_SUITE_P(Display, RunningApplicationsTest, ::testing::Values(false, true),
                         [](const auto &info) {
                             // Ends the test's name, so that a failure tells which run it was.
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });
