// Runs the real fenlo on its own X server and session bus, with a tray host of the test's
// own, and drives its menu over the same D-Bus protocols a desktop panel uses.
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTemporaryDir>

namespace {

// The part of a StatusNotifierWatcher that tray items talk to.
class TrayWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // The service of the last item that registered, and the bus peer that sent it.
    QString itemService;
    QString itemPeer;

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        itemPeer = message().service();
        itemService = service.startsWith('/') ? itemPeer : service;
        m_items.append(itemService);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QStringList m_items;
};

struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

MenuEntry readEntry(const QDBusArgument &argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id;
    argument >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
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

} // namespace

TEST_P(TrayEndToEndTest, MenuSpeaksTheLanguageAndQuitEndsTheProcess)
{
    const QString language = GetParam();
    const bool spanish = language == "es";

    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE(display.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), bus.address());
    ASSERT_TRUE(connection.isConnected());
    TrayWatcher watcher;
    ASSERT_TRUE(connection.registerObject("/StatusNotifierWatcher", &watcher,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(connection.registerService("org.kde.StatusNotifierWatcher"));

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
    const QString menuPath = item.property("Menu").value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    // By name, so that the panel draws the symbolic icon in its own colour.
    EXPECT_EQ(item.property("IconName").toString(), "fenlo-panel-symbolic");

    QDBusMessage call = QDBusMessage::createMethodCall(watcher.itemService, menuPath,
                                                       "com.canonical.dbusmenu", "GetLayout");
    call << 0 << -1 << QStringList();
    const QDBusMessage layout = connection.call(call);
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    const MenuEntry root = readEntry(layout.arguments().at(1).value<QDBusArgument>());

    QList<MenuEntry> visible;
    for (const MenuEntry &entry : root.children)
        if (entry.properties.value("visible", true).toBool())
            visible.append(entry);
    ASSERT_EQ(visible.size(), 3);
    EXPECT_EQ(visible[0].properties.value("label").toString(),
              QString::fromUtf8(spanish ? "Ajustes\u2026" : "Settings\u2026"));
    EXPECT_EQ(visible[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(visible[2].properties.value("label").toString(),
              spanish ? "Salir de Fenlo" : "Quit Fenlo");
    EXPECT_TRUE(visible[2].properties.contains("shortcut"));

    QDBusMessage click = QDBusMessage::createMethodCall(watcher.itemService, menuPath,
                                                        "com.canonical.dbusmenu", "Event");
    click << visible[2].id << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    connection.call(click, QDBus::NoBlock);

    ASSERT_TRUE(waitUntil([&] { return fenlo.state() == QProcess::NotRunning; }, 10000))
        << "fenlo kept running after Quit";
    EXPECT_EQ(fenlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fenlo.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TrayEndToEndTest, ::testing::Values("en", "es"));

#include "TrayEndToEndTest.moc"
