// SPDX-License-Identifier: GPL-3.0-or-later
// Sending through a KDE Connect daemon, or GSConnect, of the test's own on a private session
// bus: the files go to the reachable paired device's share plugin, in order; a daemon that
// answers anything else gets nothing sent.
#include "platform/linux/DeviceSharing.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// TestKdeConnect claims this name only when a test calls own(); until then its objects are on the
// bus but nobody can find them by name.
const QString kService = "org.kde.kdeconnect";
const QString kDaemonPath = "/modules/kdeconnect";

// Both flags default to true, so {"pixel_7"} alone describes a device that is ready to receive.
// The id is not checked, which lets the tables hold ids that the sender must refuse.
struct Device
{
    QString id;
    bool reachable = true;
    bool paired = true;
};

// One call as a test service received it. Equality covers path, member and arguments, so comparing
// two lists also checks the order and that nothing extra was sent. For GSConnect the member is the
// action's name and the arguments are its unpacked parameter.
struct ShareCall
{
    QString path;
    QString member;
    QVariantList arguments;
    bool operator==(const ShareCall &) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ShareCall.
// Without it a failed comparison would print raw bytes.
void PrintTo(const ShareCall &call, std::ostream *out)
{
    *out << call.path.toStdString() << " " << call.member.toStdString() << "(";
    for (const QVariant &argument : call.arguments)
        *out << "[" << argument.toStringList().join(", ").toStdString() << "]";
    *out << ")";
}

// The daemon and the share plugins of its devices, as KDE Connect publishes them. It lists
// devices the way the real daemon filters them, or answers the list with any body it is given.
class TestKdeConnect : public QDBusVirtualObject
{
public:
    // The service has a bus connection of its own, so calls from the client's connection cross the
    // bus as they would between two programs.
    explicit TestKdeConnect(const QString &busAddress)
        : m_connection(QDBusConnection::connectToBus(busAddress, "kdeconnect"))
    {
        // SubPath routes every path below the daemon's to handleMessage(), including paths of
        // devices that do not exist, so a call to a wrong object is seen rather than lost.
        m_connection.registerVirtualObject(kDaemonPath, this, QDBusConnection::SubPath);
    }
    // The object is unregistered before it goes, so no later message can be handed to it. Closing
    // the connection also gives up the service name, which the next test claims again.
    ~TestKdeConnect() override
    {
        m_connection.unregisterObject(kDaemonPath);
        QDBusConnection::disconnectFromBus("kdeconnect");
    }
    // Kept apart from the constructor so that a test can have the service present but absent by
    // name. False means that the bus did not grant the name.
    bool own() { return m_connection.registerService(kService); }

    QString introspect(const QString &) const override { return {}; }
    // A request for the device list is counted and answered; any other call is recorded first and
    // then accepted or refused. Each branch sends its own reply and returns true, as false would
    // tell Qt that the message was not handled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.path() == kDaemonPath && message.member() == "devices") {
            ++listings;
            // devicesReply is the complete argument list of the reply, so an empty one answers
            // with no argument and one of two items answers with two.
            connection.send(message.createReply(devicesReply ? *devicesReply : listed(message)));
            return true;
        }
        // Every other call is recorded, also those to objects that do not exist.
        calls.append({message.path(), message.member(), message.arguments()});
        const QString prefix = kDaemonPath + "/devices/";
        const bool known = std::any_of(devices.begin(), devices.end(), [&](const Device &d) {
            return message.path() == prefix + d.id + "/share";
        });
        // A refused call has already been recorded, so a test that expects nothing sent also
        // notices attempts that got an error back.
        if (!known || message.interface() != "org.kde.kdeconnect.device.share") {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownObject",
                                                     "no such object"));
            return true;
        }
        // This plays a daemon that lacks the method. The attempt stays in calls, ahead of the one
        // by one calls that follow it.
        if (message.member() == "shareUrls" && !knowsShareUrls) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod",
                                                     "no such method"));
            return true;
        }
        connection.send(message.createReply());
        return true;
    }

    std::vector<Device> devices;
    // Unset means that the table of devices answers. A set but empty list is a different thing: a
    // reply without arguments.
    std::optional<QVariantList> devicesReply;
    bool knowsShareUrls = true;
    int listings = 0;
    QList<ShareCall> calls;

private:
    QVariantList listed(const QDBusMessage &message) const
    {
        const QVariantList filter = message.arguments();
        // The two filter flags are read by index below, so a call with any other signature gets an
        // empty list before that.
        if (message.signature() != "bb")
            return {QStringList()};
        QStringList ids;
        for (const Device &d : devices) {
            // A false flag switches its filter off. With both true, a device that is reachable but
            // not paired is left out.
            if ((!filter[0].toBool() || d.reachable) && (!filter[1].toBool() || d.paired))
                ids.append(d.id);
        }
        return {ids};
    }

    QDBusConnection m_connection;
};

const QString kGSConnect = "org.gnome.Shell.Extensions.GSConnect";
const QString kGSConnectPath = "/org/gnome/Shell/Extensions/GSConnect";
// Built from the constant above it, so it must stay below it: within one file these are
// initialised in order of definition.
const QString kGSConnectDevices = kGSConnectPath + "/Device/";
const QString kGSConnectDevice = "org.gnome.Shell.Extensions.GSConnect.Device";

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// GSConnect's objects: its devices with their properties, and each device's actions. It lists
// what its table holds, or answers the list with any body it is given.
class TestGSConnect : public QDBusVirtualObject
{
public:
    explicit TestGSConnect(const QString &busAddress)
        : m_connection(QDBusConnection::connectToBus(busAddress, "gsconnect"))
    {
        // Qt cannot put these nested maps into a message until their types are registered, so this
        // comes before any reply is built.
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        m_connection.registerVirtualObject(kGSConnectPath, this, QDBusConnection::SubPath);
    }
    ~TestGSConnect() override
    {
        m_connection.unregisterObject(kGSConnectPath);
        QDBusConnection::disconnectFromBus("gsconnect");
    }
    bool own() { return m_connection.registerService(kGSConnect); }

    QString introspect(const QString &) const override { return {}; }
    // The list is counted and answered as in TestKdeConnect, but from calls only a well-formed
    // Activate is recorded. Anything else returns false and is left to Qt to refuse, so it never
    // appears in calls.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.path() == kGSConnectPath && message.member() == "GetManagedObjects") {
            ++listings;
            connection.send(message.createReply(objectsReply ? *objectsReply : listed()));
            return true;
        }
        // The signature check also guarantees the two leading arguments that are read by index
        // below.
        if (message.interface() != "org.gtk.Actions" || message.member() != "Activate" ||
            message.signature() != "sava{sv}")
            return false;
        // The action's parameter: one variant holding (uri, open).
        QVariantList parameter;
        // The array of variants arrives still packed and has to be streamed out before its length
        // can be checked.
        const QDBusArgument parameters = message.arguments().at(1).value<QDBusArgument>();
        QVariantList values;
        parameters >> values;
        if (values.size() == 1) {
            // Two more layers come off here: the variant around the parameter, then the packed
            // structure inside it.
            const QDBusArgument structure =
                values[0].value<QDBusVariant>().variant().value<QDBusArgument>();
            // A parameter of another shape is not read. The call is still recorded, with empty
            // arguments, so the comparison in the test fails instead of the unpacking.
            if (structure.currentSignature() == "(sb)") {
                QString uri;
                // Starts as true because the tests expect false, so a flag that was never read
                // cannot pass for the right one.
                bool open = true;
                structure.beginStructure();
                structure >> uri >> open;
                structure.endStructure();
                parameter = {uri, open};
            }
        }
        calls.append({message.path(), message.arguments().at(0).toString(), parameter});
        connection.send(message.createReply());
        return true;
    }

    // Device ids with their Connected and Paired properties.
    std::vector<std::tuple<QString, QVariant, QVariant>> devices;
    // As with devicesReply, a set value replaces the whole reply, arguments and all.
    std::optional<QVariantList> objectsReply;
    int listings = 0;
    QList<ShareCall> calls;

private:
    // Builds the reply from the table. The map sorts by object path, so devices are listed in that
    // order and not in the order of the table.
    QVariantList listed() const
    {
        ManagedObjects objects;
        for (const auto &[id, connected, paired] : devices) {
            QVariantMap properties{{"Id", id}, {"Name", "Phone " + id}};
            // An invalid variant leaves the property out altogether, which differs from a property
            // that is present and false.
            if (connected.isValid())
                properties.insert("Connected", connected);
            if (paired.isValid())
                properties.insert("Paired", paired);
            objects.insert(QDBusObjectPath(kGSConnectDevices + id),
                           {{kGSConnectDevice, properties}, {"org.gtk.Actions", {}}});
        }
        return {QVariant::fromValue(objects)};
    }

    QDBusConnection m_connection;
};

// The bus is shared by all tests of the suite, while both services, the client and the sender are
// made anew for each. A send travels from the client's connection over the bus to a service's
// handleMessage(), so its effect is only visible after waiting, never right after send() returns.
class DeviceSharingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bus = new PrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        // A failure here skips the test body, but TearDown() still runs; resetting the empty
        // pointers does nothing.
        ASSERT_TRUE(bus->isRunning());
        daemon = std::make_unique<TestKdeConnect>(bus->address());
        gsconnect = std::make_unique<TestGSConnect>(bus->address());
        // connectToBus() hands back an existing connection of the same name, so TearDown() has to
        // close "client" for the next test to get a fresh one.
        client = QDBusConnection::connectToBus(bus->address(), "client");
        sharing = createKdeConnectSharing(client);
    }
    void TearDown() override
    {
        // The sender goes first, while the connection it was given and the services it may be
        // talking to still exist.
        sharing.reset();
        daemon.reset();
        gsconnect.reset();
        QDBusConnection::disconnectFromBus("client");
    }

    static PrivateBus *bus;
    std::unique_ptr<TestKdeConnect> daemon;
    std::unique_ptr<TestGSConnect> gsconnect;
    // QDBusConnection has no default constructor, so the member starts as an unconnected one until
    // SetUp() replaces it.
    QDBusConnection client{QString()};
    std::unique_ptr<DeviceSharing> sharing;
};

PrivateBus *DeviceSharingTest::bus = nullptr;

// The third name holds the single byte E9, which is not valid UTF-8. It is given in encoded form
// so that the byte survives, and it must arrive as %E9 unchanged.
const QList<QUrl> files{
    QUrl::fromLocalFile("/home/ann/b.pdf"),
    QUrl::fromLocalFile("/home/ann/a b.png"),
    QUrl::fromEncoded("file:///home/ann/caf%E9.txt"),
};
// The same files in the same order as they should arrive; tests pair the two lists by index.
const QStringList uris{
    "file:///home/ann/b.pdf",
    "file:///home/ann/a%20b.png",
    "file:///home/ann/caf%E9.txt",
};

bool reached(const QList<ShareCall> &calls, const QString &path)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const ShareCall &call) { return call.path == path; });
}

QString sharePath(const QString &device)
{
    return kDaemonPath + "/devices/" + device + "/share";
}

} // namespace

TEST_F(DeviceSharingTest, SendsEveryFileToTheReachablePairedDevice)
{
    ASSERT_TRUE(daemon->own());
    // The two unsuitable devices come first, so taking simply the first entry fails. The laptop is
    // ready too but comes after pixel_7 and must receive nothing.
    const std::vector<Device> nearby{
        {"stranger_phone", true, false},
        {"tablet_at_home", false, true},
        {"pixel_7", true, true},
        {"laptop", true, true},
    };
    // Without shareUrls four calls are expected: the refused attempt with all three files, then
    // one shareUrl for each file.
    QList<ShareCall> oneByOne{{sharePath("pixel_7"), "shareUrls", {uris}}};
    for (const QString &uri : uris)
        oneByOne.append({sharePath("pixel_7"), "shareUrl", {uri}});
    const struct
    {
        const char *what;
        bool knowsShareUrls;
        std::optional<QVariantList> devicesReply;
        QList<ShareCall> expected;
    } cases[] = {
        {"all at once", true, {}, {{sharePath("pixel_7"), "shareUrls", {uris}}}},
        {"a daemon without shareUrls takes them one by one", false, {}, oneByOne},
        {"ids that cannot name an object are passed over",
         true,
         QVariantList{QStringList{"../laptop", "pixel_7"}},
         {{sharePath("pixel_7"), "shareUrls", {uris}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        daemon->devices = nearby;
        daemon->knowsShareUrls = c.knowsShareUrls;
        daemon->devicesReply = c.devicesReply;
        daemon->calls.clear();
        sharing->send(files);
        // Waiting for at least the expected number lets a surplus call end the wait and fail the
        // comparison, where waiting for equality could run into the timeout.
        ASSERT_TRUE(waitUntil([&] { return daemon->calls.size() >= c.expected.size(); }));
        EXPECT_EQ(daemon->calls, c.expected);
    }
}

TEST_F(DeviceSharingTest, SendsNothingWithoutADeviceOrAWellFormedList)
{
    ASSERT_TRUE(daemon->own());
    const auto list = [](const QStringList &ids) { return QVariantList{ids}; };
    // The table holds the odd ids as well, such as "pixel-7" or the one of 200 characters. The
    // daemon would accept a call for those, so it is the sender that has to refuse them.
    const struct
    {
        const char *what;
        std::vector<Device> devices;
        std::optional<QVariantList> devicesReply;
    } cases[] = {
        {"no device", {}, {}},
        {"none reachable", {{"tablet", false, true}}, {}},
        {"none paired", {{"stranger", true, false}}, {}},
        {"a string", {{"pixel_7"}}, QVariantList{QString("pixel_7")}},
        {"object paths",
         {{"pixel_7"}},
         QVariantList{QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/pixel_7")})}},
        {"two lists", {{"pixel_7"}}, QVariantList{QStringList{"pixel_7"}, QStringList{"pixel_7"}}},
        {"nothing", {{"pixel_7"}}, QVariantList{}},
        {"an id with a slash", {{"pixel_7"}}, list({"pixel_7/share/x"})},
        {"an id climbing up", {{"pixel_7"}}, list({"../../kdeconnect/devices/pixel_7"})},
        {"dots", {{"pixel_7"}}, list({".."})},
        {"an empty id", {{"pixel_7"}}, list({""})},
        {"a dash", {{"pixel-7"}}, list({"pixel-7"})},
        {"a space", {{"pixel 7"}}, list({"pixel 7"})},
        {"an id too long", {{QString(200, 'a')}}, list({QString(200, 'a')})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        daemon->devices = c.devices;
        daemon->devicesReply = c.devicesReply;
        daemon->calls.clear();
        daemon->listings = 0;
        sharing->send(files);
        // The table may change only once the list has been answered; otherwise this case's request
        // could be given the sentinel meant for the next one.
        ASSERT_TRUE(waitUntil([&] { return daemon->listings == 1; }));
        // A send to a good device afterwards: calls reach the daemon in the order the
        // answers came back, so anything sent for the case above would come first.
        daemon->devices = {{"sentinel"}};
        // Clearing the prepared reply lets the table answer again, now with the sentinel as its
        // only device.
        daemon->devicesReply.reset();
        sharing->send({files.constFirst()});
        ASSERT_TRUE(waitUntil([&] { return reached(daemon->calls, sharePath("sentinel")); }));
        const QList<ShareCall> onlySentinel{
            {sharePath("sentinel"), "shareUrls", {QStringList{uris[0]}}}};
        EXPECT_EQ(daemon->calls, onlySentinel);
    }
}

TEST_F(DeviceSharingTest, SendsOnlyLocalFiles)
{
    ASSERT_TRUE(daemon->own());
    daemon->devices = {{"pixel_7"}};
    // None of these is a local file: a web address, an empty URL and a file on another host. The
    // daemon should not even be asked for its devices.
    sharing->send({QUrl("https://example.com/a.pdf"), QUrl(), QUrl("file://server/a.pdf")});
    // The two local files are picked out of the mixture and keep their order. The single listing
    // counted below belongs to this send.
    sharing->send({QUrl("https://example.com/a.pdf"), files[0], QUrl("relative.txt"), files[1]});
    ASSERT_TRUE(waitUntil([&] { return !daemon->calls.isEmpty(); }));
    EXPECT_EQ(daemon->listings, 1) << "a list without a local file asks nothing";
    const QList<ShareCall> expected{
        {sharePath("pixel_7"), "shareUrls", {QStringList{uris[0], uris[1]}}}};
    EXPECT_EQ(daemon->calls, expected);
}

TEST_F(DeviceSharingTest, SendsNothingWithoutADaemon)
{
    // Both services have a ready device, but neither calls own(), so only the missing names can
    // keep the files from being sent.
    daemon->devices = {{"pixel_7"}};
    gsconnect->devices = {{"pixel_7", true, true}};
    sharing->send(files);
    // There is no event to wait for when nothing should happen, so a fixed 300 ms gives a wrong
    // call time to arrive.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(daemon->listings, 0);
    EXPECT_EQ(gsconnect->listings, 0);
    EXPECT_TRUE(daemon->calls.isEmpty());
    EXPECT_TRUE(gsconnect->calls.isEmpty());
}

TEST_F(DeviceSharingTest, WithoutKdeConnectGSConnectSendsEachFileInOrder)
{
    ASSERT_TRUE(gsconnect->own());
    gsconnect->devices = {
        {"stranger_phone", true, false},
        {"tablet_at_home", false, true},
        {"pixel_7", true, true},
    };
    sharing->send(files);
    // GSConnect takes one file per action, so three files mean three calls.
    ASSERT_TRUE(waitUntil([&] { return gsconnect->calls.size() >= files.size(); }));
    QList<ShareCall> expected;
    for (const QString &uri : uris)
        expected.append({kGSConnectDevices + "pixel_7", "shareFile", {uri, false}});
    EXPECT_EQ(gsconnect->calls, expected);

    // With KDE Connect on the bus, GSConnect is not asked.
    ASSERT_TRUE(daemon->own());
    daemon->devices = {{"pixel_8"}};
    // The send above was already counted, so the counter is cleared before checking that the next
    // one does not ask GSConnect.
    gsconnect->listings = 0;
    sharing->send(files);
    ASSERT_TRUE(waitUntil([&] { return !daemon->calls.isEmpty(); }));
    EXPECT_EQ(gsconnect->listings, 0);
}

TEST_F(DeviceSharingTest, GSConnectSendsNothingWithoutADeviceOrAWellFormedList)
{
    ASSERT_TRUE(gsconnect->own());
    // Wraps one object at a chosen path as the single argument of the reply, for paths that the
    // table of devices cannot produce.
    const auto objects = [](const QString &path, const QVariantMap &properties) {
        return QVariantList{QVariant::fromValue(
            ManagedObjects{{QDBusObjectPath(path), {{kGSConnectDevice, properties}}}})};
    };
    // Properties that would qualify a device, so in the cases using them only the path or the
    // interface can be the ground for refusal.
    const QVariantMap ready{{"Connected", true}, {"Paired", true}};
    // The text "true" and the number 1 would both convert to true, so these cases require the
    // sender to check the property's type and not just its converted value.
    const struct
    {
        const char *what;
        std::vector<std::tuple<QString, QVariant, QVariant>> devices;
        std::optional<QVariantList> objectsReply;
    } cases[] = {
        {"no device", {}, {}},
        {"none connected", {{"tablet", false, true}}, {}},
        {"none paired", {{"stranger", true, false}}, {}},
        {"no Connected property", {{"pixel_7", QVariant(), true}}, {}},
        {"Connected as a text", {{"pixel_7", "true", true}}, {}},
        {"Paired as a number", {{"pixel_7", true, 1}}, {}},
        {"a map of texts", {}, QVariantList{QVariantMap{{"pixel_7", "x"}}}},
        {"two answers", {}, QVariantList{QVariantMap{}, QVariantMap{}}},
        {"a path outside the devices", {}, objects(kGSConnectPath + "/Other/pixel_7", ready)},
        {"a path below a device", {}, objects(kGSConnectDevices + "pixel_7/share", ready)},
        {"the devices folder itself", {}, objects(kGSConnectPath + "/Device", ready)},
        {"another interface",
         {},
         QVariantList{QVariant::fromValue(ManagedObjects{
             {QDBusObjectPath(kGSConnectDevices + "pixel_7"), {{"org.example.Device", ready}}}})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gsconnect->devices = c.devices;
        gsconnect->objectsReply = c.objectsReply;
        gsconnect->calls.clear();
        gsconnect->listings = 0;
        sharing->send(files);
        // The same order as in the KDE Connect test: the prepared answer must be out before the
        // table is switched to the sentinel.
        ASSERT_TRUE(waitUntil([&] { return gsconnect->listings == 1; }));
        // As with KDE Connect, a send to a good device afterwards comes after anything sent for
        // the case above.
        gsconnect->devices = {{"sentinel", true, true}};
        gsconnect->objectsReply.reset();
        sharing->send({files.constFirst()});
        ASSERT_TRUE(
            waitUntil([&] { return reached(gsconnect->calls, kGSConnectDevices + "sentinel"); }));
        const QList<ShareCall> onlySentinel{
            {kGSConnectDevices + "sentinel", "shareFile", {uris[0], false}}};
        EXPECT_EQ(gsconnect->calls, onlySentinel);
    }
}

TEST(DeviceIdTest, OnlyWhatMayNameAnObject)
{
    // Letters, digits and underscores are what D-Bus allows in one element of an object path, and
    // an id becomes exactly one element.
    for (const QString id : {"a", "0123456789abcdef", "_8a1f_3c2e_4d5b_9e6f_1a2b3c4d5e6f", "Z_9"})
        EXPECT_TRUE(isDeviceId(id)) << id.toStdString();
    // The empty id would leave a path with an empty element, and "é" is a letter but not an ASCII
    // one.
    for (const QString id : {"", ".", "..", "a/b", "/a", "a-b", "a.b", "a b", "é", "a\nb"})
        EXPECT_FALSE(isDeviceId(id)) << id.toStdString();
    // The zero character is added as a QChar because a plain literal would end there and test only
    // "a".
    EXPECT_FALSE(isDeviceId(QString("a") + QChar(u'\0') + "b"));
    // 128 characters is the longest id accepted, and 129 is the first length refused.
    EXPECT_TRUE(isDeviceId(QString(128, 'a')));
    EXPECT_FALSE(isDeviceId(QString(129, 'a')));
}
