// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's motion setting: from a settings portal of the test's own on a private bus, and
// from GSettings (a key file here) where no portal knows it. GIO is loaded only for the latter,
// and then behaves as it did when linked.
#include "platform/ReducedMotion.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString portalPath = "/org/freedesktop/portal/desktop";
const QString settingsInterface = "org.freedesktop.portal.Settings";

// Answers Read with whatever the test chooses.
class FakePortal : public QDBusVirtualObject
{
public:
    // Has to be set before a Read can arrive, since calling an empty std::function throws. The
    // tests therefore assign it ahead of startPortal().
    std::function<QDBusMessage(const QDBusMessage &)> answer;
    // One entry for each Read, as "namespace key", in order of arrival.
    QStringList asked;

    // Returning true tells Qt the message is dealt with, so the reply has to be sent by hand
    // before that. Calls other than Read on the settings interface are left unhandled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != settingsInterface || message.member() != "Read")
            return false;
        asked.append(message.arguments().value(0).toString() + " " +
                     message.arguments().value(1).toString());
        connection.send(answer(message));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

// Sends a value as a D-Bus variant; applied twice, it gives a variant within a variant.
QVariant wrapped(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

// The bus stamps the signal with the sender's unique name, so the choice of connection decides
// whether it comes from the portal's owner or from a stranger.
void emitSettingChanged(QDBusConnection &connection, const QString &key, const QVariant &value)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
    signal << QString("org.gnome.desktop.interface") << key << wrapped(value);
    connection.send(signal);
}

// Looks through this process's memory map, which also shows libraries loaded at run time. A map
// that cannot be opened counts as not mapped.
bool mapped(const QByteArray &library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The condition can't hold, so the full 300 ms pass with events still being handled: time for an
// unwanted signal to show up.
void settle()
{
    waitUntil([] { return false; }, 300);
}

// Each test gets a new fixture, built after SetUpTestSuite has started the bus; the two
// connections below rely on that, as they take its address while the members are initialised.
class ReducedMotionTest : public ::testing::Test
{
protected:
    // One bus for every test: the process keeps its first session bus connection.
    static void SetUpTestSuite() { bus = new PrivateBus; }
    static void TearDownTestSuite() { delete bus; }

    void SetUp() override
    {
        ASSERT_TRUE(bus->isRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
        // Where GIO looks, should it be loaded: a key file of the test's own.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // QSaveFile does not create missing directories, so writeKeyFile() depends on this one.
        QDir().mkpath(config.filePath("glib-2.0/settings"));
    }

    void TearDown() override
    {
        // Qt holds connections by name for the whole process. Left in place, they would be handed
        // to the next test's connectToBus() in place of new ones.
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("stranger");
    }

    // Called before the object under test is created, so that its first Read finds both the name
    // and the object. A failed ASSERT in here ends this helper, not the calling test.
    void startPortal()
    {
        ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));
    }

    // The commit renames a finished temporary file into place, so a watching GIO does not meet a
    // half-written one. The group name is the schema's path.
    void writeKeyFile(bool animations)
    {
        QSaveFile file(config.filePath("glib-2.0/settings/keyfile"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[org/gnome/desktop/interface]\nenable-animations=") +
                   (animations ? "true" : "false") + "\n");
        ASSERT_TRUE(file.commit());
    }

    static inline PrivateBus *bus = nullptr;
    QTemporaryDir config;
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus->address(), "portal");
    QDBusConnection stranger = QDBusConnection::connectToBus(bus->address(), "stranger");
    FakePortal portal;
};

} // namespace

// Has to run before any test that loads GIO in the same process, because a library still mapped
// from earlier would fail the check that the portal alone was enough.
TEST_F(ReducedMotionTest, FollowsThePortalAndOnlyItsOwnWellFormedNews)
{
    // Older portals wrap Read's value in a second variant; newer ones do not.
    for (const bool doublyWrapped : {false, true}) {
        SCOPED_TRACE(doublyWrapped ? "doubly wrapped" : "wrapped once");
        portal.answer = [&](const QDBusMessage &call) {
            const QVariant value = wrapped(false);
            return call.createReply(doublyWrapped ? wrapped(value) : value);
        };
        startPortal();
        const auto motion = createSystemReducedMotion();
        QSignalSpy changed(motion.get(), &ReducedMotion::changed);
        // The answer comes asynchronously. The setting says whether animations are on, so false
        // turns reduceMotion() on, and that is the first change.
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
        EXPECT_TRUE(motion->reduceMotion());
        EXPECT_EQ(portal.asked.value(0), "org.gnome.desktop.interface enable-animations");

        // Each of these three would switch reduceMotion() off if it were taken for the setting, so
        // an unchanged count shows that sender, key and type are all checked.
        emitSettingChanged(stranger, "enable-animations", true);
        emitSettingChanged(portalBus, "cursor-blink", true);
        emitSettingChanged(portalBus, "enable-animations", QString("true"));
        settle();
        EXPECT_EQ(changed.count(), 1) << "news from a stranger, of another key or of another type";
        EXPECT_TRUE(motion->reduceMotion());

        emitSettingChanged(portalBus, "enable-animations", true);
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
        EXPECT_FALSE(motion->reduceMotion());
        EXPECT_FALSE(mapped("libgio-2.0")) << "GIO was loaded although the portal answered";

        // The next round registers the same path and name again, and reads asked from its first
        // entry, so all three are cleared.
        portalBus.unregisterObject(portalPath);
        portalBus.unregisterService("org.freedesktop.portal.Desktop");
        portal.asked.clear();
    }
}

TEST_F(ReducedMotionTest, WithoutAPortalThatKnowsItGSettingsIsReadAndFollowed)
{
    ASSERT_TRUE(
        QFile::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml"))
        << "gsettings-desktop-schemas is not installed";
    // Each step runs after the key file is written and before the object exists. An absent
    // service, an error reply and a value of the wrong type must all lead to GSettings.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"no portal on the bus", [] {}},
        {"a portal that does not know the key",
         [&] {
             portal.answer = [](const QDBusMessage &call) {
                 return call.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                              "Requested setting not found");
             };
             startPortal();
         }},
        {"a portal that answers with a text",
         [&] {
             portal.answer = [](const QDBusMessage &call) {
                 return call.createReply(wrapped(QString("false")));
             };
             startPortal();
         }},
    };
    for (const auto &[name, prepare] : cases) {
        SCOPED_TRACE(name);
        // Undoes the true that the preceding round left in the file, before the new object reads
        // it.
        writeKeyFile(false);
        prepare();
        const auto motion = createSystemReducedMotion();
        QSignalSpy changed(motion.get(), &ReducedMotion::changed);
        ASSERT_TRUE(waitUntil([&] { return changed.count() > 0 && motion->reduceMotion(); }))
            << "the setting in GSettings was not read";
        EXPECT_TRUE(mapped("libgio-2.0"));

        // Drops the signals of the first read, so the wait below needs a new one.
        changed.clear();
        // No portal signal goes with this change, so it can arrive through GSettings alone. That
        // also tells the third case apart, where the text "false" taken as an answer would have
        // looked right until now.
        writeKeyFile(true);
        ASSERT_TRUE(
            waitUntil([&] { return changed.count() > 0 && !motion->reduceMotion(); }, 10000))
            << "a change in GSettings was not followed";

        portalBus.unregisterObject(portalPath);
        portalBus.unregisterService("org.freedesktop.portal.Desktop");
    }
}
