// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real fenlo on its own X server and session bus, with a tray host of the test's
// own, and drives its menu over the same D-Bus protocols a desktop panel uses; or docks its
// icon into an XEmbed tray of the test's own.
#include "app/StatusItem.h"
#include "support/DockingTray.h"
#include "support/Processes.h"
#include "support/ScreenReader.h"
#include "support/TrayWatcher.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTemporaryDir>

#include <vector>

namespace {

// Three ways for Fenlo's tray menu to reach the user are checked here: exported over D-Bus to a
// watcher, opened by a click on an icon docked in an XEmbed tray, and shown by Fenlo itself when a
// host passes on a click. Each run builds a bus and a display of its own, sets up or leaves out
// the tray, and only then starts Fenlo. For the exported menu, the layout reply is unpacked into a
// tree of entries, whose ids are then used to send the click. The other menus are judged by screen
// pixels, compared with a grab taken before the menu opened.
struct DBusMenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuEntry> children;
};

// Reading moves the argument forward, so the fields must be taken in the order they travel: id,
// properties, then children. The function calls itself for each child, and an entry with an empty
// child array ends the recursion.
DBusMenuEntry readEntry(const QDBusArgument &argument)
{
    DBusMenuEntry entry;
    argument.beginStructure();
    argument >> entry.id;
    argument >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child arrives wrapped in a variant whose structure Qt has not unpacked, so it is
        // taken out as another QDBusArgument and read the same way.
        QDBusVariant child;
        argument >> child;
        entry.children.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

class TrayEndToEndTest : public ::testing::TestWithParam<const char *>
{
};

// How many pixels of `image` are within a few steps of `ink`.
int pixelsNear(const QImage &image, const QColor &ink)
{
    // The tolerance is 6 on each channel, both ends included: an ink channel of 100 accepts 94 to
    // 106. Edge pixels blended further towards the background do not count, and an empty image
    // gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - ink.red()) <= 6 &&
                std::abs(pixel.green() - ink.green()) <= 6 &&
                std::abs(pixel.blue() - ink.blue()) <= 6)
                ++count;
        }
    return count;
}

} // namespace

TEST_P(TrayEndToEndTest, MenuSpeaksTheLanguageAndQuitEndsTheProcess)
{
    const QString language = GetParam();
    // Any parameter other than "es" is held to the English labels.
    const bool spanish = language == "es";

    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    // The address also serves as the connection's name. Qt hands back an existing connection when
    // a name is reused, so a fixed name could tie a later run to an earlier bus.
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), bus.address());
    ASSERT_TRUE(connection.isConnected());
    TrayWatcher watcher;
    // The watcher is up before Fenlo starts, so Fenlo finds a tray host from the beginning; the
    // late watcher has a test of its own.
    ASSERT_TRUE(watcher.start(connection));

    QTemporaryDir config;
    QProcess fenlo;
    fenlo.setProcessEnvironment(
        fenloEnvironment(bus.address(), display.display(), config.path(), language));
    fenlo.setProcessChannelMode(QProcess::ForwardedChannels);
    fenlo.start(FENLO_BINARY, {});
    ASSERT_TRUE(fenlo.waitForStarted());

    ASSERT_TRUE(waitUntil([&] { return !watcher.itemService.isEmpty(); }, 15000))
        << "fenlo never registered a tray item";

    QDBusInterface item(watcher.itemService, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                        connection);
    // A failed property read gives an empty path, which the next assertion catches.
    const QString menuPath = item.property("Menu").value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    // By name, so that the panel draws the symbolic icon in its own colour.
    EXPECT_EQ(item.property("IconName").toString(), "fenlo-panel-symbolic");

    QDBusMessage call = QDBusMessage::createMethodCall(watcher.itemService, menuPath,
                                                       "com.canonical.dbusmenu", "GetLayout");
    // Parent 0 is the root, depth -1 asks for all levels below it, and the empty list asks for all
    // properties.
    call << 0 << -1 << QStringList();
    const QDBusMessage layout = connection.call(call);
    // An error reply would not carry the layout, so this has to stop the test before argument 1 is
    // read. Argument 0 is the layout's revision.
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    const DBusMenuEntry root = readEntry(layout.arguments().at(1).value<QDBusArgument>());

    QList<DBusMenuEntry> visible;
    // The protocol lets an entry leave out properties that have their default value, so a missing
    // "visible" counts as true.
    for (const DBusMenuEntry &entry : root.children)
        if (entry.properties.value("visible", true).toBool())
            visible.append(entry);
    // The lines below index up to 2, so a wrong count must end the test here.
    ASSERT_EQ(visible.size(), 3);
    EXPECT_EQ(visible[0].properties.value("label").toString(),
              QString::fromUtf8(spanish ? "Ajustes\u2026" : "Settings\u2026"));
    EXPECT_EQ(visible[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(visible[2].properties.value("label").toString(),
              spanish ? "Salir de Fenlo" : "Quit Fenlo");
    EXPECT_TRUE(visible[2].properties.contains("shortcut"));

    QDBusMessage click = QDBusMessage::createMethodCall(watcher.itemService, menuPath,
                                                        "com.canonical.dbusmenu", "Event");
    // The types have to match the method's signature: int id, string event, variant data and
    // unsigned timestamp. Hence the QDBusVariant wrapper and the explicit uint.
    click << visible[2].id << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    // No reply is awaited, since the process may be gone before it answers; its exit is the
    // evidence.
    connection.call(click, QDBus::NoBlock);

    ASSERT_TRUE(waitUntil([&] { return fenlo.state() == QProcess::NotRunning; }, 10000))
        << "fenlo kept running after Quit";
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fenlo.exitCode(), 0);
}

// With no StatusNotifierItem host on the bus, Qt docks the item into an XEmbed tray, which
// shows its pixels as they are: they must come in the ink that tray asks for.
TEST(DockedTrayEndToEndTest, IconIsDrawnInTheInkTheTrayAsksFor)
{
    // Each case names the ink that must appear and the one that must not. Empty colors means that
    // nameColors is not called at all.
    const struct
    {
        const char *tray;
        std::vector<long> colors;
        QColor ink;
        QColor otherInk;
    } cases[] = {
        {"a light tray asking for dark icons",
         {0x2e2e, 0x3434, 0x3636, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606},
         kDarkTrayInk,
         kLightTrayInk},
        {"a tray naming no colours", {}, kLightTrayInk, kDarkTrayInk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tray);
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        VirtualDisplay display;
        ASSERT_TRUE(display.isRunning());
        DockingTray tray(display.display());
        ASSERT_TRUE(tray.isOpen());
        // The colours are named before manage is called and before Fenlo starts, so they are
        // already set when it looks for a tray.
        if (!c.colors.empty())
            tray.nameColors(c.colors);
        tray.manage();

        QTemporaryDir config;
        QProcess fenlo;
        fenlo.setProcessEnvironment(
            fenloEnvironment(bus.address(), display.display(), config.path(), "en"));
        fenlo.setProcessChannelMode(QProcess::ForwardedChannels);
        fenlo.start(FENLO_BINARY, {});
        ASSERT_TRUE(fenlo.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return tray.dock(); }, 15000))
            << "fenlo never asked the tray to dock its icon";

        ScreenReader screen(display.display());
        const QRect box(DockingTray::kBoxX, DockingTray::kBoxY, DockingTray::kBoxSize,
                        DockingTray::kBoxSize);
        EXPECT_TRUE(waitUntil([&] { return pixelsNear(screen.grab(box), c.ink) >= 20; }, 10000))
            << "the icon was not drawn in " << c.ink.name().toStdString();
        // This means something only after the wait above: before the icon is drawn, the other ink
        // would be absent as well.
        EXPECT_EQ(pixelsNear(screen.grab(box), c.otherInk), 0);

        fenlo.terminate();
        // Fenlo is given time to exit before the end of the loop body takes its display and bus
        // away.
        EXPECT_TRUE(fenlo.waitForFinished(10000));
    }
}

// How many pixels differ between two images of one size.
int pixelsChanged(const QImage &before, const QImage &after)
{
    // The bounds come from the first image, so the second must be at least as large. The
    // comparison is exact, and each differing pixel adds 1.
    int count = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            count += before.pixel(x, y) != after.pixel(x, y);
    return count;
}

TEST(DockedTrayEndToEndTest, AClickShowsTheMenuWhichAnswersItsKeys)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    DockingTray tray(display.display());
    ASSERT_TRUE(tray.isOpen());
    tray.manage();

    QTemporaryDir config;
    QProcess fenlo;
    const QProcessEnvironment env =
        fenloEnvironment(bus.address(), display.display(), config.path(), "en");
    fenlo.setProcessEnvironment(env);
    fenlo.setProcessChannelMode(QProcess::ForwardedChannels);
    fenlo.start(FENLO_BINARY, {});
    ASSERT_TRUE(fenlo.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return tray.dock(); }, 15000));

    ScreenReader screen(display.display());
    // The menu hangs below the icon.
    const QRect below(DockingTray::kBoxX, DockingTray::kBoxY + DockingTray::kBoxSize + 2, 150,
                      40);
    // Taken once the icon is docked but before any click, so that later differences come from the
    // menu.
    const QImage before = screen.grab(below);
    // Each call waits for xdotool to finish, which keeps the steps in order. It shares Fenlo's
    // environment so that its input goes to the same display.
    const auto xdotool = [&](const QStringList &args) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        tool.waitForFinished(10000);
    };
    const QString centre = QString::number(DockingTray::kBoxX + DockingTray::kBoxSize / 2);
    const QString middle = QString::number(DockingTray::kBoxY + DockingTray::kBoxSize / 2);
    xdotool({"mousemove", centre, middle, "click", "1"});
    // The strip is 150 × 40, or 6000 pixels, so more than a quarter of it must change.
    ASSERT_TRUE(waitUntil([&] { return pixelsChanged(before, screen.grab(below)) > 1500; }))
        << "no menu showed below the icon";

    // Escape closes it without a choice; the next click brings it back.
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return pixelsChanged(before, screen.grab(below)) == 0; }))
        << "the menu stayed";
    // Still running shows that Escape did not trigger Quit.
    EXPECT_EQ(fenlo.state(), QProcess::Running);
    xdotool({"mousemove", centre, middle, "click", "1"});
    // The keys are sent only once the menu is visible again, as it is the menu that has to answer
    // them.
    ASSERT_TRUE(waitUntil([&] { return pixelsChanged(before, screen.grab(below)) > 1500; }));
    xdotool({"key", "ctrl+q"});
    EXPECT_TRUE(fenlo.waitForFinished(10000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(fenlo.exitCode(), 0);
}

// Whether an item of Fenlo's is on the bus, whether or not a watcher knows of it.
bool itemOnBus(QDBusConnection &connection)
{
    // A failed call yields an empty list, and so false, which lets the caller simply poll again.
    const QStringList names = connection.interface()->registeredServiceNames().value();
    for (const QString &name : names)
        if (name.startsWith("org.kde.StatusNotifierItem-"))
            return true;
    return false;
}

// A panel that starts after Fenlo, quits and starts again, and draws no menus (swaybar 1.7):
// it gets the item each time, and a click on the icon shows Fenlo's own menu where it says.
TEST(LateTrayEndToEndTest, AWatcherThatComesLaterGetsTheItemAndItsClickGetsFenlosMenu)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), bus.address());
    ASSERT_TRUE(connection.isConnected());

    QTemporaryDir config;
    QProcess fenlo;
    const QProcessEnvironment env =
        fenloEnvironment(bus.address(), display.display(), config.path(), "en");
    fenlo.setProcessEnvironment(env);
    fenlo.setProcessChannelMode(QProcess::ForwardedChannels);
    fenlo.start(FENLO_BINARY, {});
    ASSERT_TRUE(fenlo.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return itemOnBus(connection); }, 15000))
        << "fenlo never put its item on the bus";
    // Fenlo has settled without a tray.
    waitUntil([] { return false; }, 500);

    TrayWatcher watcher;
    ASSERT_TRUE(watcher.start(connection));
    EXPECT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }))
        << "the watcher that started later never got the item";
    watcher.stop();
    // The condition never holds, so this is a plain pause that leaves the bus without a watcher
    // for a while before it returns.
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(watcher.start(connection));
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }))
        << "the watcher that came back never got the item";

    ScreenReader screen(display.display());
    // The test picks this point itself and passes it as the click's position. The strip below ends
    // at x 1249, within the 1280 pixel wide screen.
    const QPoint icon(1100, 700);
    const QRect below(icon.x(), icon.y() + 2, 150, 40);
    const QImage before = screen.grab(below);
    const QDBusMessage reply = watcher.click("ContextMenu", icon.x(), icon.y());
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return pixelsChanged(before, screen.grab(below)) > 1500; }))
        << "no menu where the host clicked";

    // Up from nothing highlights the last entry, Quit Fenlo.
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start("xdotool", {"key", "Up", "Return"});
    tool.waitForFinished(10000);
    // The exit status and code below mean something only once the process has finished, so this
    // wait comes first.
    EXPECT_TRUE(fenlo.waitForFinished(10000)) << "Quit Fenlo did not quit";
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fenlo.exitCode(), 0);
}

// With no name generator given, the runs are numbered: 0 is English and 1 is Spanish.
INSTANTIATE_TEST_SUITE_P(Languages, TrayEndToEndTest, ::testing::Values("en", "es"));

