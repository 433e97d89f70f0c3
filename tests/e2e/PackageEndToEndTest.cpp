// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it, unpacked into a scratch root: its fenlo answers on the
// command line without a display, shows its panel, runs the media adapter from where the
// package put it, and stays one per session.
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/TestPlayer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <list>

namespace {

// Xvfb's screen is 1280 wide and reserves no top strip: the notch is 190 × 24 at x 545.
const QRect panelArea(310, 0, 660, 214);
// Counted from the top of the grab, which is also the top of the screen as the grab starts at y 0;
// row 10 crosses the 24 high notch.
constexpr int notchRow = 10;
// The click target's colour, behind the panel.
constexpr QRgb desktopColour = 0x5b7fa6;

// The package is unpacked once for the suite, while each test gets its own X display, bus,
// settings directory and click target. Tests launch Fenlo through startFenlo(), then judge it from
// outside: by the width of the notch in a screen grab, by the windows xdotool finds and by what
// /proc says of the processes.
class PackageEndToEndTest : public ::testing::Test
{
protected:
    // Leaves root null unless exactly one package was found and unpacked; SetUp() turns that null
    // into a failure of each test.
    static void SetUpTestSuite()
    {
        const QStringList packages =
            QDir(FENLO_PACKAGE_DIR).entryList({"fenlo_*.deb"}, QDir::Files);
        // With two packages there, nothing would say which of them is under test, so that counts
        // as having none.
        if (packages.size() != 1)
            return;
        root = new QTemporaryDir;
        QProcess unpack;
        unpack.start("dpkg-deb", {"-x", QDir(FENLO_PACKAGE_DIR).filePath(packages.first()),
                                  root->path()});
        // waitForFinished() is also false when dpkg-deb could not be started, so that case ends
        // here too.
        if (!unpack.waitForFinished(60000) || unpack.exitCode() != 0) {
            delete root;
            root = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test's body, so program() is not reached
        // with a null root. TearDown() still runs, and does not touch root.
        ASSERT_TRUE(root) << "no package to unpack in " FENLO_PACKAGE_DIR;
        ASSERT_TRUE(display.isRunning());
        ASSERT_TRUE(bus.isRunning());
        env = fenloEnvironment(bus.address(), display.display(), config.path(), "en");
        target.setProcessEnvironment(env);
        target.start(CLICK_TARGET, {});
        // The notch is measured against the target's colour, so the target has to be up before a
        // width means anything.
        ASSERT_TRUE(waitUntil([&] { return target.readAllStandardOutput().contains("ready"); }));
    }

    void TearDown() override
    {
        // Some of these have ended by themselves during the test; for them both calls return at
        // once.
        for (QProcess &process : fenlos) {
            process.terminate();
            process.waitForFinished(5000);
        }
        target.terminate();
        target.waitForFinished(3000);
    }

    static QString program() { return root->filePath("usr/bin/fenlo"); }

    // Returns without waiting for the process to start. The reference stays good when more are
    // started, because a std::list does not move its elements, and TearDown() ends whatever is
    // still running.
    QProcess &startFenlo(const QStringList &arguments = {})
    {
        QProcess &fenlo = fenlos.emplace_back();
        fenlo.setProcessEnvironment(env);
        fenlo.setProcessChannelMode(QProcess::ForwardedChannels);
        fenlo.start(program(), arguments);
        return fenlo;
    }

    // The notch row holds indicator glyphs too: measure from edge to edge of what is not desktop.
    int notchWidth() const { return widthApartFrom(screen.grab(panelArea), notchRow, desktopColour); }

    // The ids of the visible windows whose title matches, one per output line, and an empty list
    // when there are none. xdotool takes `name` as a regular expression, so callers anchor it: a
    // bare "Fenlo" would match "Fenlo Settings" as well.
    QStringList windows(const QString &name)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", {"search", "--onlyvisible", "--name", name});
        tool.waitForFinished(5000);
        return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // Gives 0 when xdotool prints no number, which equals no running process's id.
    qint64 windowPid(const QString &window)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", {"getwindowpid", window});
        tool.waitForFinished(5000);
        return tool.readAllStandardOutput().trimmed().toLongLong();
    }

    // The processes running `executable`, and those whose parent is `parent` (any when 0).
    static QList<qint64> processesOf(const QString &executable, qint64 parent = 0)
    {
        QList<qint64> found;
        // The exe links in /proc name the resolved file, so the wanted path has to be resolved
        // too, or a symbolic link along it would prevent a match.
        const QString wanted = QFileInfo(executable).canonicalFilePath();
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            // /proc also holds entries that are not processes, and a process may end during the
            // walk; its link then no longer leads to the wanted file.
            if (!number || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != wanted)
                continue;
            QFile stat("/proc/" + entry + "/stat");
            if (parent != 0) {
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                // pid (name) state ppid ...: the name may hold spaces, so read after its ')'.
                const QByteArray line = stat.readAll();
                // For "42 (a b) S 7 1" the last ')' is at index 7, so the rest from index 9 is "S
                // 7 1": the state is field 0 and the parent, 7, field 1. Searching from the end
                // matters because the name may contain a ')' itself.
                const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
                if (fields.size() < 2 || fields[1].toLongLong() != parent)
                    continue;
            }
            found << pid;
        }
        return found;
    }

    static QTemporaryDir *root;
    VirtualDisplay display;
    PrivateBus bus;
    // Built from display's name, so it has to be declared after display: members are initialised
    // in the order of declaration.
    ScreenReader screen{display.display()};
    QTemporaryDir config;
    QProcessEnvironment env;
    QProcess target;
    std::list<QProcess> fenlos;
};

QTemporaryDir *PackageEndToEndTest::root = nullptr;

} // namespace

TEST_F(PackageEndToEndTest, AnswersHelpAndVersionWithoutADisplay)
{
    // env came from SetUp() with a display and a bus; taking both out shows that these options are
    // answered before either is needed.
    QProcessEnvironment bare = env;
    bare.remove("DISPLAY");
    bare.remove("DBUS_SESSION_BUS_ADDRESS");
    // Only the beginning of the output is compared. The newline after the version makes it the
    // whole first line, so a longer version string would not pass.
    const struct
    {
        const char *option;
        QByteArray starts;
    } cases[] = {
        {"--version", "fenlo " FENLO_VERSION "\n"},
        {"-v", "fenlo " FENLO_VERSION "\n"},
        {"--help", "Usage: fenlo [options]\n"},
    };
    for (const auto &c : cases) {
        QProcess fenlo;
        fenlo.setProcessEnvironment(bare);
        fenlo.start(program(), {c.option});
        ASSERT_TRUE(fenlo.waitForFinished(10000)) << c.option;
        EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(fenlo.exitCode(), 0) << c.option;
        const QByteArray output = fenlo.readAllStandardOutput();
        EXPECT_TRUE(output.startsWith(c.starts)) << c.option << ": " << output.toStdString();
    }
}

TEST_F(PackageEndToEndTest, ShowsThePanelAndWhatPlaysThroughItsInstalledAdapter)
{
    TestPlayer player(bus.address(), "fenlotest");
    ASSERT_TRUE(player.isRegistered());
    // The track is playing before Fenlo starts, so it has to be picked up from a player that is
    // already there, not from a later change.
    player.setTrack("Harbour Lights", {"The Quay"}, 215'000'000);
    player.setStatus("Playing");

    QProcess &fenlo = startFenlo();
    ASSERT_TRUE(fenlo.waitForStarted());
    // The media indicator widens the collapsed notch well beyond its bare 190 (more than its
    // spring overshoots when it first shows).
    EXPECT_TRUE(waitUntil([&] { return notchWidth() > 270; }, 20000))
        << "the playing track never showed; the notch is " << notchWidth() << " wide";
    // Matching on the full path inside the scratch root, and on the parent, rules out an adapter
    // installed on the machine or started by another Fenlo.
    const QString adapter = root->filePath("usr/lib/fenlo/fenlo-media-adapter");
    EXPECT_TRUE(waitUntil(
        [&] { return processesOf(adapter, fenlo.processId()).size() == 1; }, 10000))
        << "the installed adapter is not fenlo's child";
}

TEST_F(PackageEndToEndTest, ALaterStartLeavesOneFenloAndOnePanel)
{
    QProcess &first = startFenlo();
    // The first has to be up before another one starts, or it would not be clear which of them
    // came first.
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 20000)) << "no panel";
    ASSERT_EQ(windows("^Fenlo$").size(), 1);
    // Qt Quick Controls come with the settings window, not before.
    const auto mapsControls = [&] {
        // Opened anew at each call, as the list of mapped files grows while the process runs. A
        // failed read counts as not mapped.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6QuickControls2");
    };
    EXPECT_FALSE(mapsControls());

    // One start after the other, each ended before the next: a plain one, then one that asks for
    // the settings.
    for (const QStringList &arguments : {QStringList{}, QStringList{"--settings"}}) {
        QProcess &later = startFenlo(arguments);
        ASSERT_TRUE(later.waitForFinished(15000)) << "a later start kept running";
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0);
    }
    // The later start asked the first for its settings.
    QStringList settings;
    // The assignment keeps the last search result, so the check below looks at the window that
    // ended the wait.
    EXPECT_TRUE(waitUntil([&] { return !(settings = windows("^Fenlo Settings$")).isEmpty(); },
                          10000));
    // first() must not be called on an empty list, and the EXPECT above does not stop the test.
    if (!settings.isEmpty())
        EXPECT_EQ(windowPid(settings.first()), first.processId());
    EXPECT_TRUE(mapsControls());
    EXPECT_EQ(first.state(), QProcess::Running);
    // Comparing the whole list fails both on a second Fenlo left running and on the first one
    // missing.
    EXPECT_EQ(processesOf(program()), QList<qint64>{first.processId()});
    const QStringList panels = windows("^Fenlo$");
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(windowPid(panels.first()), first.processId());
}

TEST_F(PackageEndToEndTest, ReplaceLeavesOnlyTheNewFenlo)
{
    QProcess &first = startFenlo();
    ASSERT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 20000)) << "no panel";

    QProcess &replacing = startFenlo({"--replace"});
    // The old process has to be gone before windows are counted; until then the one window found
    // could still be its own.
    ASSERT_TRUE(first.waitForFinished(15000)) << "the first Fenlo kept running";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return windows("^Fenlo$").size() == 1; }, 20000));
    EXPECT_EQ(replacing.state(), QProcess::Running);
    // The notch looks the same whichever process draws it, so the process list and the window's
    // owner are what show that the new one took over.
    EXPECT_EQ(processesOf(program()), QList<qint64>{replacing.processId()});
    EXPECT_EQ(windowPid(windows("^Fenlo$").first()), replacing.processId());
    EXPECT_TRUE(waitUntil([&] { return notchWidth() == 190; }, 10000));
}
