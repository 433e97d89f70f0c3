// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item on a private bus, asked as a tray host asks: what it shows, the menu it
// exports, the choices and the menu requests it takes, and the calls it refuses.
#include "platform/linux/StatusNotifierItem.h"

#include "support/Processes.h"
#include "support/Wait.h"
#include "ui/MenuModel.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPixmap>
#include <QSignalSpy>

#include <optional>

namespace {

// Plays both ends of a tray within one process: itemBus publishes the StatusNotifierItem and
// hostBus calls it. Requests to the item go through ask(), on which itemProperties(), menuCall()
// and layout() build, and the read functions unpack the nested D-Bus replies into plain structs.
// Effects come back as signals, MenuModel::triggered for a choice and menuRequested for a wish to
// see the menu, which the tests count with spies. Both ends share a thread, so a call has to keep
// the event loop running while it waits.
struct LayoutEntry
{
    int id = 0;
    QVariantMap properties;
    QList<LayoutEntry> children;
};

// Reads one (ia{sv}av) structure. Children are variants that each wrap the same structure, hence
// the recursion; an entry without children has an empty array and ends it. Reading moves the
// argument forward although it is const, so the steps must follow the signature exactly.
LayoutEntry readLayout(const QDBusArgument &argument)
{
    LayoutEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.append(readLayout(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

struct Picture
{
    int width = 0;
    int height = 0;
    // Four bytes a pixel, row after row.
    QByteArray pixels;
};

// Reads a(iiay) from the argument's current position and leaves it just behind the array, so it
// also serves in the middle of a larger structure, as in the tooltip.
QList<Picture> readPictures(const QDBusArgument &argument)
{
    QList<Picture> pictures;
    argument.beginArray();
    while (!argument.atEnd()) {
        Picture picture;
        argument.beginStructure();
        argument >> picture.width >> picture.height >> picture.pixels;
        argument.endStructure();
        pictures.append(picture);
    }
    argument.endArray();
    return pictures;
}

// One event of a group as a host sends it: (isvu).
struct HostEvent
{
    int id = 0;
    QString eventId;
};

// The types make the signature: QDBusVariant gives v and 0u gives u, where a plain 0 would be sent
// as i and no longer match (isvu).
QDBusArgument &operator<<(QDBusArgument &argument, const HostEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << QDBusVariant(0) << 0u;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt D-Bus takes both operators. The data and the timestamp are read
// only to get past them.
const QDBusArgument &operator>>(const QDBusArgument &argument, HostEvent &event)
{
    QDBusVariant data;
    uint timestamp = 0;
    argument.beginStructure();
    argument >> event.id >> event.eventId >> data >> timestamp;
    argument.endStructure();
    return argument;
}

// The value is a list of chords, each a list of key names with the modifiers first: Ctrl+Q is
// {{"Control", "q"}}.
QList<QStringList> readShortcut(const QVariant &value)
{
    QList<QStringList> chords;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList keys;
        argument >> keys;
        chords.append(keys);
    }
    argument.endArray();
    return chords;
}

class StatusNotifierItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(itemBus.isConnected());
        ASSERT_TRUE(hostBus.isConnected());
        // On the bus the root is 0 and the entries count from 1, separator included: Settings is
        // 1, the separator 2 and Quit 3. MenuModel::triggered counts from 0, so a click on 3
        // reports 2.
        menu.setEntries({
            {QString::fromUtf8("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
            {{}, {}, true},
            {"Quit_Fenlo", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        });
        // One solid colour stays the same at whatever size the icon is scaled to, so the first
        // pixel can be checked in each picture.
        QPixmap red(22, 22);
        red.fill(QColor(255, 0, 0));
        item.emplace(itemBus, QIcon(red), "Fenlo", menu);
        ASSERT_TRUE(item->publish());
    }

    void TearDown() override
    {
        // The item goes while its connection is still open. Connection names are shared by the
        // whole process: if "item" and "host" stayed registered, the next test would get these old
        // connections instead of ones to its own bus.
        item.reset();
        QDBusConnection::disconnectFromBus("item");
        QDBusConnection::disconnectFromBus("host");
    }

    // A call from the host's own connection, answered while this thread's loop runs on.
    QDBusMessage ask(const QString &path, const QString &interface, const QString &method,
                     const QVariantList &arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(item->serviceName(), path, interface, method);
        call.setArguments(arguments);
        // With plain QDBus::Block this thread could not answer its own call, which would then run
        // into the timeout. A refusal comes back as a message of type ErrorMessage.
        return hostBus.call(call, QDBus::BlockWithGui, 5000);
    }

    // Empty if the call fails, so that the checks fail on missing values instead of reading an
    // argument that is not there.
    QVariantMap itemProperties()
    {
        const QDBusMessage reply = ask(StatusNotifierItem::itemPath,
                                       "org.freedesktop.DBus.Properties", "GetAll",
                                       {QString("org.kde.StatusNotifierItem")});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }

    QDBusMessage menuCall(const QString &method, const QVariantList &arguments)
    {
        return ask(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", method, arguments);
    }

    // By default the whole tree with all properties: parent 0 is the root, depth -1 has no limit,
    // and no names means no filter. Depth 0 leaves the children out. The layout is the second
    // argument, after the revision number. Nothing is returned for a refusal or for a reply of
    // another signature, which could not be read as a layout.
    std::optional<LayoutEntry> layout(int parent = 0, int depth = -1, QStringList names = {})
    {
        const QDBusMessage reply = menuCall("GetLayout", {parent, depth, names});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != "u(ia{sv}av)")
            return std::nullopt;
        return readLayout(reply.arguments().at(1).value<QDBusArgument>());
    }

    // An event's data has the type variant, so the number is wrapped in QDBusVariant; a bare int
    // would change the call's signature.
    static QVariant click() { return QVariant::fromValue(QDBusVariant(0)); }

    // The order matters: the connections below need the bus's address when they are initialised,
    // and the item, declared last, is destroyed before the menu it was given.
    PrivateBus bus;
    QDBusConnection itemBus = QDBusConnection::connectToBus(bus.address(), "item");
    QDBusConnection hostBus = QDBusConnection::connectToBus(bus.address(), "host");
    MenuModel menu;
    std::optional<StatusNotifierItem> item;
};

} // namespace

// Has to stand at global scope, and ahead of the test that puts a list of events into a QVariant.
Q_DECLARE_METATYPE(HostEvent)

TEST_F(StatusNotifierItemTest, ItemIsAnActiveIconThatIsAllMenu)
{
    EXPECT_TRUE(item->serviceName().startsWith("org.kde.StatusNotifierItem-"));
    // Compares unique connection names, so the name must belong to the item's own connection.
    EXPECT_EQ(hostBus.interface()->serviceOwner(item->serviceName()).value(),
              itemBus.baseService());

    const QVariantMap properties = itemProperties();
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("ItemIsMenu").toBool(), true);
    EXPECT_EQ(properties.value("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_TRUE(properties.value("IconName").toString().isEmpty()) << "a drawn icon has no name";

    // Every size a host may want, each as ARGB in network byte order: opaque red is ff ff 00 00.
    const QList<Picture> pictures =
        readPictures(properties.value("IconPixmap").value<QDBusArgument>());
    // Without this an empty list would pass the loop unchecked.
    ASSERT_FALSE(pictures.isEmpty());
    for (const Picture &picture : pictures) {
        // Each picture must be complete: 22×22 pixels take 1936 bytes.
        ASSERT_EQ(picture.pixels.size(), picture.width * picture.height * 4);
        // The length is given because the literal contains zero bytes; without it the array would
        // end after ff ff.
        EXPECT_EQ(picture.pixels.left(4), QByteArray("\xff\xff\x00\x00", 4))
            << picture.width << "×" << picture.height;
    }

    const QDBusArgument toolTip = properties.value("ToolTip").value<QDBusArgument>();
    QString iconName, title, text;
    toolTip.beginStructure();
    toolTip >> iconName;
    // The pictures are not checked, but they lie between the icon's name and the title and must be
    // read to reach it.
    readPictures(toolTip);
    toolTip >> title >> text;
    toolTip.endStructure();
    EXPECT_EQ(title, "Fenlo");
}

TEST_F(StatusNotifierItemTest, MenuIsExportedWithItsKeysAndAClickChoosesAnEntry)
{
    const std::optional<LayoutEntry> root = layout();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id, 0);
    ASSERT_EQ(root->children.size(), 3);
    const LayoutEntry &settings = root->children[0];
    const LayoutEntry &separator = root->children[1];
    const LayoutEntry &quit = root->children[2];
    EXPECT_EQ(settings.properties.value("label").toString(), QString::fromUtf8("Settings\u2026"));
    EXPECT_EQ(readShortcut(settings.properties.value("shortcut")),
              (QList<QStringList>{{"Control", "comma"}}));
    EXPECT_EQ(separator.properties.value("type").toString(), "separator");
    EXPECT_FALSE(separator.properties.contains("label"));
    // An underscore would mark an access key: a plain one goes doubled.
    EXPECT_EQ(quit.properties.value("label").toString(), "Quit__Fenlo");
    EXPECT_EQ(readShortcut(quit.properties.value("shortcut")),
              (QList<QStringList>{{"Control", "q"}}));

    // Only the properties asked for; one entry alone.
    const std::optional<LayoutEntry> labelOnly = layout(quit.id, 0, {"label"});
    ASSERT_TRUE(labelOnly);
    EXPECT_EQ(labelOnly->properties.keys(), QStringList{"label"});
    EXPECT_TRUE(labelOnly->children.isEmpty());

    QSignalSpy chosen(&menu, &MenuModel::triggered);
    // Opened first, so that the closed menu at the end shows that the click closed it.
    menu.popup();
    const QDBusMessage reply = menuCall("Event", {quit.id, QString("clicked"), click(), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(menu.isOpen());
}

TEST_F(StatusNotifierItemTest, CallsAboutEntriesThatDoNotExistAreRefusedAndChooseNothing)
{
    QSignalSpy chosen(&menu, &MenuModel::triggered);
    // One below the root, the first past the last entry, and one far outside.
    for (const int id : {-1, 4, 1 << 30}) {
        EXPECT_EQ(menuCall("Event", {id, QString("clicked"), click(), 0u}).type(),
                  QDBusMessage::ErrorMessage)
            << id;
        EXPECT_FALSE(layout(id)) << id;
        EXPECT_EQ(menuCall("GetProperty", {id, QString("label")}).type(),
                  QDBusMessage::ErrorMessage)
            << id;
    }
    // Here the entry exists and only the property is unknown.
    EXPECT_EQ(menuCall("GetProperty", {3, QString("no-such-property")}).type(),
              QDBusMessage::ErrorMessage);
    // Clicks on the root, on a separator and anything but a click choose nothing.
    menuCall("Event", {0, QString("clicked"), click(), 0u});
    menuCall("Event", {2, QString("clicked"), click(), 0u});
    // Entry 3 can be chosen, so only the event's kind keeps this from counting.
    menuCall("Event", {3, QString("hovered"), click(), 0u});
    EXPECT_EQ(chosen.count(), 0);

    // A group is one user action: its first click counts, and the unknown ids come back once.
    qDBusRegisterMetaType<HostEvent>();
    // The list is a type of its own and needs registering beside its element.
    qDBusRegisterMetaType<QList<HostEvent>>();
    // 7 is unknown and sent twice, yet is reported once. The click on 3 is the first valid one and
    // triggers index 2; the later click on 1 is then ignored, though it would count alone.
    const QList<HostEvent> events{{7, "clicked"}, {3, "clicked"}, {7, "clicked"}, {1, "clicked"}};
    const QDBusMessage group = menuCall("EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().at(0)), QList<int>{7});
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);

    const QDBusMessage repeated = menuCall("GetGroupProperties",
                                           {QVariant::fromValue(QList<int>{3, 3, 3, 1, 99}),
                                            QStringList{"label"}});
    ASSERT_EQ(repeated.type(), QDBusMessage::ReplyMessage);
    const QDBusArgument items = repeated.arguments().at(0).value<QDBusArgument>();
    QList<int> ids;
    items.beginArray();
    while (!items.atEnd()) {
        int id = 0;
        // Read only to reach the next item.
        QVariantMap properties;
        items.beginStructure();
        items >> id >> properties;
        items.endStructure();
        ids.append(id);
    }
    items.endArray();
    // Repeats are merged, the unknown 99 is left out without an error, and the answer is in the
    // menu's order, not the request's.
    EXPECT_EQ(ids, (QList<int>{1, 3}));
}

TEST_F(StatusNotifierItemTest, ContextMenuAndActivateAskForTheMenuWhereTheHostSays)
{
    QSignalSpy requests(&*item, &StatusNotifierItem::menuRequested);
    const QString interface = "org.kde.StatusNotifierItem";
    ask(StatusNotifierItem::itemPath, interface, "ContextMenu", {120, 700});
    ask(StatusNotifierItem::itemPath, interface, "Activate", {1500, 12});
    // Hosts that know no place send 0, 0.
    ask(StatusNotifierItem::itemPath, interface, "ContextMenu", {0, 0});
    // A middle click and a scroll have nothing to do.
    ask(StatusNotifierItem::itemPath, interface, "SecondaryActivate", {120, 700});
    ask(StatusNotifierItem::itemPath, interface, "Scroll", {3, QString("vertical")});
    // Five calls, three requests: only ContextMenu and Activate count.
    ASSERT_EQ(requests.count(), 3);
    EXPECT_EQ(requests.at(0).at(0).value<std::optional<QPoint>>(), QPoint(120, 700));
    EXPECT_EQ(requests.at(1).at(0).value<std::optional<QPoint>>(), QPoint(1500, 12));
    // No place at all, which differs from a point at the screen's corner.
    EXPECT_EQ(requests.at(2).at(0).value<std::optional<QPoint>>(), std::nullopt);
}

TEST_F(StatusNotifierItemTest, GoingAwayGivesTheNameBack)
{
    // Kept because the item can no longer be asked once it is gone.
    const QString name = item->serviceName();
    item.reset();
    // Polled, as the bus may handle the host's question before the name's release.
    EXPECT_TRUE(waitUntil([&] { return !hostBus.interface()->isServiceRegistered(name).value(); }));
}
