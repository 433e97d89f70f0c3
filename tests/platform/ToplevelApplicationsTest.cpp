// SPDX-License-Identifier: GPL-3.0-or-later
// Which process a window told of by its application id alone is put down to: only the one the
// id's program runs as, never a guess among several; and quitting closes that process's windows
// alone.
#include "platform/linux/ToplevelApplications.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <ostream>

// Builds a ToplevelApplications over a fake window list, desktop entries in a temporary directory
// and a process list held by the fixture, then compares which pid each window is put down to and
// which windows are asked to close. The tests replace the processes and windows between calls, and
// the next call works from the new ones. PrintTo stands outside the unnamed namespace so that
// GoogleTest finds it by argument-dependent lookup and prints readable values when a comparison
// fails.
void PrintTo(const RunningApplication &application, std::ostream *out)
{
    *out << "{\"" << application.name.toStdString() << "\", \"" << application.icon.toStdString()
         << "\", " << application.regular << "}";
}

namespace {

struct FakeToplevels : ToplevelsPort
{
    QList<Toplevel> toplevels() const override { return windows; }
    // Only notes the request and leaves the window in the list, so every quit case below starts
    // from the same windows.
    void close(quint64 id) override { closed.append(id); }

    QList<Toplevel> windows;
    QList<quint64> closed;
};

// A session's processes: a shell (10) under init (1), and a root-owned sandbox helper (150).
const QList<ProcessEntry> baseProcesses = {
    {1, 0, {}},
    {10, 1, "bash"},
    {150, 100, {}},
};

class ToplevelApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("org.example.Mail.desktop",
              "Name=Mail\nIcon=mail-client\nExec=/usr/bin/mail-client %U\n");
        write("browser.desktop", "Name=Browser\nIcon=web-browser\nExec=browser\n");
        write("script.desktop", "Name=Script\nExec=python3 /opt/script.py\n");
        auto port = std::make_unique<FakeToplevels>();
        // Taken before the port is moved away; from then on `applications` owns the fake and this
        // pointer is valid only as long as it lives.
        toplevels = port.get();
        // The directory path is copied into its callback, while the process callback reads the
        // fixture's member at each call, which lets a test swap the processes without building a
        // new object.
        applications = std::make_unique<ToplevelApplications>(
            std::move(port),
            ApplicationIndex([path = dir.path()] { return QStringList{path}; }, {"en"}),
            [this] { return processes; });
    }

    // Adds the group header and type, so callers pass only the keys that differ. The file is
    // flushed and closed when `file` goes out of scope, before the index is built.
    void write(const QString &name, const QByteArray &keys)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + keys);
    }

    QTemporaryDir dir;
    FakeToplevels *toplevels = nullptr;
    QList<ProcessEntry> processes;
    // Declared last and so destroyed first, while the process list its callback reads still
    // exists.
    std::unique_ptr<ToplevelApplications> applications;
};

} // namespace

TEST_F(ToplevelApplicationsTest, PutsAWindowDownToTheOneProcessItsIdNames)
{
    const struct
    {
        const char *what;
        QString appId;
        // Added to baseProcesses, as {pid, parent, program}. Helpers are told from instances by
        // ancestry: 102 leads through 101 to 100, and 151 through the sandbox helper 150 to 100,
        // so 100 alone is named. 100 and 200 both hang from the shell, so neither is. In cases
        // without a process 100, the parent of 150 is not in the list at all.
        QList<ProcessEntry> processes;
        // Keyed by pid; empty when no single process fits. Without a desktop entry the id serves
        // as both name and icon, but "my/app" keeps only the name. Letter case does not count: the
        // id "Editor" finds the program "editor".
        QHash<qint32, RunningApplication> found;
    } cases[] = {
        {"the executable's own name, without an entry", "Editor", {{20, 10, "editor"}},
         {{20, {"Editor", "Editor", true}}}},
        {"the entry's program", "org.example.Mail", {{20, 10, "mail-client"}},
         {{20, {"Mail", "mail-client", true}}}},
        {"a program and the helpers it started", "browser",
         {{100, 10, "browser"}, {101, 100, "browser"}, {102, 101, "browser"}},
         {{100, {"Browser", "web-browser", true}}}},
        {"helpers started through another user's sandbox", "browser",
         {{100, 10, "browser"}, {151, 150, "browser"}}, {{100, {"Browser", "web-browser", true}}}},
        {"two instances started apart", "browser", {{100, 10, "browser"}, {200, 10, "browser"}},
         {}},
        {"the id's name and the entry's program run apart", "org.example.Mail",
         {{20, 10, "mail-client"}, {30, 10, "org.example.mail"}}, {}},
        {"no process runs the program", "browser", {{20, 10, "editor"}}, {}},
        {"an entry that starts an interpreter names no process", "script",
         {{20, 10, "python3"}}, {}},
        {"a window without an id", "", {{20, 10, "editor"}}, {}},
        {"an id that is no icon name", "my/app", {{20, 10, "my/app"}}, {{20, {"my/app", "", true}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        processes = baseProcesses + c.processes;
        toplevels->windows = {{1, c.appId}};
        EXPECT_EQ(applications->runningApplications(), c.found);
    }
}

TEST_F(ToplevelApplicationsTest, QuitAsksOnlyTheWindowsOfThatProcessToClose)
{
    processes = baseProcesses + QList<ProcessEntry>{{20, 10, "mail-client"},
                                                   {100, 10, "browser"},
                                                   {200, 10, "browser"},
                                                   {30, 10, "editor"}};
    // Windows 1 and 3 share the one mail process, while 2 and 4 could belong to either browser,
    // 100 or 200.
    toplevels->windows = {{1, "org.example.Mail"}, {2, "browser"}, {3, "org.example.Mail"},
                          {4, "browser"}, {5, "editor"}};
    const struct
    {
        const char *what;
        qint32 pid;
        // Compared in order, so the requests must follow the order of the window list.
        QList<quint64> closed;
    } cases[] = {
        {"both windows of the one mail process", 20, {1, 3}},
        {"a browser whose windows could be either instance's", 100, {}},
        {"a process with no window", 10, {}},
        {"no process", 0, {}},
        {"a window of its own", 30, {5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The fake keeps adding to this list, so requests from the case before would otherwise be
        // counted again.
        toplevels->closed.clear();
        applications->quit(c.pid);
        EXPECT_EQ(toplevels->closed, c.closed);
    }
    QList<qint32> named = applications->runningApplications().keys();
    // QHash gives its keys in no fixed order, so they are sorted before the comparison.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (QList<qint32>{20, 30}));
}

TEST(ToplevelApplicationsSystemTest, ListsThisProcessWithItsParentAndExecutable)
{
    const QList<ProcessEntry> processes = ToplevelApplications::systemProcesses();
    const qint32 self = qint32(QCoreApplication::applicationPid());
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const ProcessEntry &p) { return p.pid == self; });
    // Fatal on failure, because the lines below dereference the iterator.
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(found->parent, qint32(::getppid()));
    // The program is the bare file name, without its directory, which is also the form the tables
    // above use.
    EXPECT_EQ(found->program, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
