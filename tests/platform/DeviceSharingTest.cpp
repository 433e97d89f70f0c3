// Sending through a KDE Connect daemon of the test's own on a private session bus: the files
// go to the reachable paired device's share plugin, in order; a daemon that answers anything
// else gets nothing sent.
#include "platform/linux/DeviceSharing.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kService = "org.kde.kdeconnect";
const QString kDaemonPath = "/modules/kdeconnect";

struct Device
{
    QString id;
    bool reachable = true;
    bool paired = true;
};

struct ShareCall
{
    QString path;
    QString member;
    QVariantList arguments;
    bool operator==(const ShareCall &) const = default;
};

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
    explicit TestKdeConnect(const QString &busAddress)
        : m_connection(QDBusConnection::connectToBus(busAddress, "kdeconnect"))
    {
        m_connection.registerVirtualObject(kDaemonPath, this, QDBusConnection::SubPath);
    }
    ~TestKdeConnect() override
    {
        m_connection.unregisterObject(kDaemonPath);
        QDBusConnection::disconnectFromBus("kdeconnect");
    }
    bool own() { return m_connection.registerService(kService); }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.path() == kDaemonPath && message.member() == "devices") {
            ++listings;
            connection.send(message.createReply(devicesReply ? *devicesReply : listed(message)));
            return true;
        }
        const QString prefix = kDaemonPath + "/devices/";
        const bool known = std::any_of(devices.begin(), devices.end(), [&](const Device &d) {
            return message.path() == prefix + d.id + "/share";
        });
        if (!known || message.interface() != "org.kde.kdeconnect.device.share") {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownObject",
                                                     "no such object"));
            return true;
        }
        if (message.member() == "shareUrls" && !knowsShareUrls) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod",
                                                     "no such method"));
            return true;
        }
        calls.append({message.path(), message.member(), message.arguments()});
        connection.send(message.createReply());
        return true;
    }

    std::vector<Device> devices;
    std::optional<QVariantList> devicesReply;
    bool knowsShareUrls = true;
    int listings = 0;
    QList<ShareCall> calls;

private:
    QVariantList listed(const QDBusMessage &message) const
    {
        const QVariantList filter = message.arguments();
        if (message.signature() != "bb")
            return {QStringList()};
        QStringList ids;
        for (const Device &d : devices) {
            if ((!filter[0].toBool() || d.reachable) && (!filter[1].toBool() || d.paired))
                ids.append(d.id);
        }
        return {ids};
    }

    QDBusConnection m_connection;
};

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
        ASSERT_TRUE(bus->isRunning());
        daemon = std::make_unique<TestKdeConnect>(bus->address());
        client = QDBusConnection::connectToBus(bus->address(), "client");
        sharing = createKdeConnectSharing(client);
    }
    void TearDown() override
    {
        sharing.reset();
        daemon.reset();
        QDBusConnection::disconnectFromBus("client");
    }

    static PrivateBus *bus;
    std::unique_ptr<TestKdeConnect> daemon;
    QDBusConnection client{QString()};
    std::unique_ptr<DeviceSharing> sharing;
};

PrivateBus *DeviceSharingTest::bus = nullptr;

const QList<QUrl> files{
    QUrl::fromLocalFile("/home/ann/b.pdf"),
    QUrl::fromLocalFile("/home/ann/a b.png"),
    QUrl::fromEncoded("file:///home/ann/caf%E9.txt"),
};
const QStringList uris{
    "file:///home/ann/b.pdf",
    "file:///home/ann/a%20b.png",
    "file:///home/ann/caf%E9.txt",
};

QString sharePath(const QString &device)
{
    return kDaemonPath + "/devices/" + device + "/share";
}

} // namespace

TEST_F(DeviceSharingTest, SendsEveryFileToTheReachablePairedDevice)
{
    ASSERT_TRUE(daemon->own());
    const std::vector<Device> nearby{
        {"stranger_phone", true, false},
        {"tablet_at_home", false, true},
        {"pixel_7", true, true},
        {"laptop", true, true},
    };
    QList<ShareCall> oneByOne;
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
        ASSERT_TRUE(waitUntil([&] { return daemon->calls.size() >= c.expected.size(); }));
        EXPECT_EQ(daemon->calls, c.expected);
    }
}

TEST_F(DeviceSharingTest, SendsNothingWithoutADeviceOrAWellFormedList)
{
    ASSERT_TRUE(daemon->own());
    const auto list = [](const QStringList &ids) { return QVariantList{ids}; };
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
        ASSERT_TRUE(waitUntil([&] { return daemon->listings == 1; }));
        // A send to a good device afterwards: calls reach the daemon in the order the
        // answers came back, so anything sent for the case above would come first.
        daemon->devices = {{"sentinel"}};
        daemon->devicesReply.reset();
        sharing->send({files.constFirst()});
        ASSERT_TRUE(waitUntil([&] { return !daemon->calls.isEmpty(); }));
        const QList<ShareCall> onlySentinel{
            {sharePath("sentinel"), "shareUrls", {QStringList{uris[0]}}}};
        EXPECT_EQ(daemon->calls, onlySentinel);
    }
}

TEST_F(DeviceSharingTest, SendsOnlyLocalFiles)
{
    ASSERT_TRUE(daemon->own());
    daemon->devices = {{"pixel_7"}};
    sharing->send({QUrl("https://example.com/a.pdf"), QUrl(), QUrl("file://server/a.pdf")});
    sharing->send({QUrl("https://example.com/a.pdf"), files[0], QUrl("relative.txt"), files[1]});
    ASSERT_TRUE(waitUntil([&] { return !daemon->calls.isEmpty(); }));
    EXPECT_EQ(daemon->listings, 1) << "a list without a local file asks nothing";
    const QList<ShareCall> expected{
        {sharePath("pixel_7"), "shareUrls", {QStringList{uris[0], uris[1]}}}};
    EXPECT_EQ(daemon->calls, expected);
}

TEST_F(DeviceSharingTest, SendsNothingWithoutADaemon)
{
    daemon->devices = {{"pixel_7"}};
    sharing->send(files);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(daemon->listings, 0);
    EXPECT_TRUE(daemon->calls.isEmpty());
}

TEST(DeviceIdTest, OnlyWhatMayNameAnObject)
{
    for (const QString id : {"a", "0123456789abcdef", "_8a1f_3c2e_4d5b_9e6f_1a2b3c4d5e6f", "Z_9"})
        EXPECT_TRUE(isDeviceId(id)) << id.toStdString();
    for (const QString id : {"", ".", "..", "a/b", "/a", "a-b", "a.b", "a b", "é", "a\nb"})
        EXPECT_FALSE(isDeviceId(id)) << id.toStdString();
    EXPECT_FALSE(isDeviceId(QString("a") + QChar(u'\0') + "b"));
    EXPECT_TRUE(isDeviceId(QString(128, 'a')));
    EXPECT_FALSE(isDeviceId(QString(129, 'a')));
}
