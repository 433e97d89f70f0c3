// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/StatusNotifierItem.h"

#include "ui/MenuModel.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include <mutex>

// The D-Bus forms of what the item and its menu hand out and take in.
namespace TrayBus {

// One picture of the icon: ARGB32 in network byte order, (iiay).
struct IconImage
{
    // The sizes are in pixels; `pixels` holds four bytes for each, row after row without padding,
    // so a 22 by 22 picture takes 1936 bytes.
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using IconImages = QList<IconImage>;

// (sa(iiay)ss)
struct ToolTip
{
    QString iconName;
    IconImages images;
    QString title;
    QString text;
};

// One entry and, as variants, its children: (ia{sv}av).
struct MenuLayout
{
    // 0 is the root. Each child is a whole layout of its own, with its own id and properties.
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// (ia{sv})
struct MenuItem
{
    int id = 0;
    QVariantMap properties;
};
using MenuItems = QList<MenuItem>;

// (ias)
struct MenuItemKeys
{
    int id = 0;
    QStringList names;
};
using MenuItemKeysList = QList<MenuItemKeys>;

// (isvu)
struct MenuEvent
{
    // All four fields have to be read to keep to the signature, though EventGroup looks at the id
    // and the event's name alone.
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEvents = QList<MenuEvent>;

// A key equivalent as the keys held together, one list per chord: aas.
using Shortcut = QList<QStringList>;

// QtDBus runs these operators both to send a value and to work out its signature on registration.
// The order of the fields is therefore the wire format, and each reader below must take them in
// the order its writer puts them.
QDBusArgument &operator<<(QDBusArgument &argument, const IconImage &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, IconImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const ToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const MenuLayout &layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The element type is named up front so that an entry without children still sends a
    // well-typed empty array. The children travel in variants because a D-Bus signature cannot
    // describe a structure that contains itself.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout &child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuLayout &layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // Each variant holds a child still in its wire form; qdbus_cast unpacks it through this same
    // operator, and so on down the tree.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const MenuItem &item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const MenuItemKeys &keys)
{
    argument.beginStructure();
    argument << keys.id << keys.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuItemKeys &keys)
{
    argument.beginStructure();
    argument >> keys.id >> keys.names;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const MenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace TrayBus

// The macro specialises a Qt template, so it has to stand outside the namespace and give the
// types' full names.
Q_DECLARE_METATYPE(TrayBus::IconImage)
Q_DECLARE_METATYPE(TrayBus::ToolTip)
Q_DECLARE_METATYPE(TrayBus::MenuLayout)
Q_DECLARE_METATYPE(TrayBus::MenuItem)
Q_DECLARE_METATYPE(TrayBus::MenuItemKeys)
Q_DECLARE_METATYPE(TrayBus::MenuEvent)

namespace {

// QtDBus can only marshal types it has been told of, so the constructor calls this before the
// objects can be exported. The lists need their own entries beside their elements, and once is
// enough for however many items are made.
void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<TrayBus::IconImage>();
        qDBusRegisterMetaType<TrayBus::IconImages>();
        qDBusRegisterMetaType<TrayBus::ToolTip>();
        qDBusRegisterMetaType<TrayBus::MenuLayout>();
        qDBusRegisterMetaType<TrayBus::MenuItem>();
        qDBusRegisterMetaType<TrayBus::MenuItems>();
        qDBusRegisterMetaType<TrayBus::MenuItemKeys>();
        qDBusRegisterMetaType<TrayBus::MenuItemKeysList>();
        qDBusRegisterMetaType<TrayBus::MenuEvent>();
        qDBusRegisterMetaType<TrayBus::MenuEvents>();
        qDBusRegisterMetaType<TrayBus::Shortcut>();
    });
}

// The sizes hosts draw tray icons at; each picks the nearest.
constexpr int kIconSizes[] = {16, 22, 32, 48};

// Renders the icon at each of the sizes above and keeps the distinct pictures; an icon that
// renders to nothing gives an empty list.
TrayBus::IconImages iconImages(const QIcon &icon)
{
    TrayBus::IconImages images;
    for (const int size : kIconSizes) {
        // Format_ARGB32 gives one 32-bit number per pixel, not premultiplied, which is what the
        // copy below relies on.
        const QImage image =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // QIcon may answer with another size than the one asked for: an icon whose largest picture
        // is 22 by 22 can give that same one for 22, 32 and 48. The real size decides, and the
        // first of each is kept.
        bool known = false;
        for (const TrayBus::IconImage &earlier : images)
            known = known || (earlier.width == image.width() && earlier.height == image.height());
        if (known)
            continue;
        TrayBus::IconImage entry{image.width(), image.height(), {}};
        // Widened before multiplying, so that the product is worked out in qsizetype and not in
        // int.
        entry.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(entry.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            // Rows are fetched one by one, since an image may pad its lines while the result must
            // not.
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            // Opaque blue, 0xff0000ff, leaves as the bytes ff 00 00 ff whatever the machine's own
            // byte order.
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        images.append(entry);
    }
    return images;
}

// Where a host asked the menu to show; hosts that know no place send 0, 0.
std::optional<QPoint> requestedPosition(int x, int y)
{
    // Both have to be 0: a request at 0, 500 is still a place, on the left edge of the screen.
    if (x == 0 && y == 0)
        return std::nullopt;
    return QPoint(x, y);
}

// QtDBus finds the types of slots and signals by their names: they are written out in full
// there, never through the aliases above.

// The item itself: what hosts draw and what they call when it is clicked.
class ItemObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<TrayBus::IconImage> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<TrayBus::IconImage> OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<TrayBus::IconImage> AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(TrayBus::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // `item` is both the parent, which deletes this object, and the target whose signal the slots
    // emit, so `m_item` stays valid as long as this object does.
    ItemObject(const QIcon &icon, const QString &toolTip, StatusNotifierItem *item)
        : QObject(item), m_item(item), m_icon(icon), m_toolTip(toolTip)
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    QString title() const { return QStringLiteral("Fenlo"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    // By name where the icon theme has it, so that the host draws it in its own ink.
    QString iconName() const { return m_icon.name(); }
    // Rendered when a host first reads it and then kept. The icon never changes after
    // construction, so the kept pictures stay right.
    TrayBus::IconImages iconPixmap() const
    {
        if (!m_images)
            m_images = iconImages(m_icon);
        return *m_images;
    }
    TrayBus::IconImages noImages() const { return {}; }
    // The whole text goes into the title, and the body stays empty.
    TrayBus::ToolTip toolTip() const { return {QString(), {}, m_toolTip, QString()}; }
    // The item has nothing to do but offer its menu.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }

public slots:
    // The item only passes the request on through its signal; showing a menu is up to whoever is
    // connected to it.
    void ContextMenu(int x, int y) { emit m_item->menuRequested(requestedPosition(x, y)); }
    // Hosts that ignore ItemIsMenu send this for a plain click: the menu is all there is.
    void Activate(int x, int y) { emit m_item->menuRequested(requestedPosition(x, y)); }
    // A middle click or a scroll has nothing to do here.
    void SecondaryActivate(int, int) {}
    // Both slots are there all the same, because a host that calls a method the object lacks gets
    // an error reply.
    void Scroll(int, const QString &) {}

signals:
    // Icon, title, tool tip and status keep their values for the item's whole life; the signals
    // are declared as part of the interface.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    StatusNotifierItem *m_item;
    QIcon m_icon;
    QString m_toolTip;
    // Unset means not rendered yet, which differs from a rendered but empty list. Mutable because
    // the property's getter is const.
    mutable std::optional<TrayBus::IconImages> m_images;
};

// The menu as com.canonical.dbusmenu hands it out: the root is 0 and entry `row` is `row + 1`.
class MenuObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    MenuObject(MenuModel &menu, QObject *parent) : QObject(parent), m_menu(menu)
    {
        // The revision goes up before the signal, so a host that answers with GetLayout gets the
        // same number back. Parent 0 says that the whole menu is to be fetched again.
        connect(&m_menu, &MenuModel::entriesChanged, this, [this] {
            ++m_revision;
            emit LayoutUpdated(m_revision, 0);
        });
    }

    uint version() const { return 3; }
    QString textDirection() const
    {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                      : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // QtDBus sends the return value first and the non-const reference after it, so the reply is
    // the revision followed by the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   TrayBus::MenuLayout &layout)
    {
        // The error reply takes the place of the normal one, so the revision returned here is not
        // sent.
        if (!isEntry(parentId)) {
            unknownEntry(parentId);
            return m_revision;
        }
        layout = {parentId, properties(parentId, propertyNames), {}};
        // The menu is flat, so every depth but 0 gives the same answer, -1 for "all" included.
        // With three entries the root gets children 1, 2 and 3, for rows 0 to 2; an entry asked
        // for as parent has none.
        if (parentId == 0 && recursionDepth != 0) {
            for (int row = 0; row < m_menu.entries().size(); ++row)
                layout.children.append({row + 1, properties(row + 1, propertyNames), {}});
        }
        return m_revision;
    }

    QList<TrayBus::MenuItem> GetGroupProperties(const QList<int> &ids,
                                                const QStringList &propertyNames)
    {
        // Each known entry once, however often it is asked for; none asked for means all.
        TrayBus::MenuItems items;
        // Walking the menu rather than the request drops unknown ids silently: in a menu of three
        // entries, a request for 2, 2 and 99 returns entry 2 alone. The root counts as an entry
        // here.
        for (int id = 0; id <= m_menu.entries().size(); ++id) {
            if (ids.isEmpty() || ids.contains(id))
                items.append({id, properties(id, propertyNames)});
        }
        return items;
    }

    QDBusVariant GetProperty(int id, const QString &name)
    {
        // An unknown id gives an empty map, so it ends in the same error as an unknown name.
        const QVariantMap all = isEntry(id) ? properties(id, {}) : QVariantMap();
        if (!all.contains(name)) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property"));
            // The error has been sent already; this value only satisfies the return type.
            return QDBusVariant(QString());
        }
        return QDBusVariant(all.value(name));
    }

    void Event(int id, const QString &eventId, const QDBusVariant &, uint)
    {
        if (!isEntry(id)) {
            unknownEntry(id);
            return;
        }
        // Other events, such as hovering or opening, are accepted without effect. The root is a
        // valid id but has no row: id 3 activates row 2, and id 0 nothing.
        if (eventId == QLatin1String("clicked") && id > 0)
            m_menu.activate(id - 1);
    }

    // One choice at most per group: a host sends one click for one choice.
    QList<int> EventGroup(const QList<TrayBus::MenuEvent> &events)
    {
        // Unknown ids are handed back in the reply instead of failing the call, so the known ones
        // in the same group still count.
        QList<int> unknown;
        bool chosen = false;
        for (const TrayBus::MenuEvent &event : events) {
            if (!isEntry(event.id)) {
                if (unknown.size() < kMaxReportedIds && !unknown.contains(event.id))
                    unknown.append(event.id);
                continue;
            }
            // The first click wins: of clicks on 2 and 4 only row 1 is activated. The loop still
            // runs on to collect the unknown ids behind it.
            if (!chosen && event.eventId == QLatin1String("clicked") && event.id > 0) {
                chosen = true;
                m_menu.activate(event.id - 1);
            }
        }
        return unknown;
    }

    // False tells the host that its layout needs no refresh before showing; changes are announced
    // by LayoutUpdated when they happen.
    bool AboutToShow(int) { return false; }

    // The returned list names the menus to refresh, which are none, as in AboutToShow. `idErrors`
    // is the second value of the reply, each unknown id in it once.
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        for (const int id : ids) {
            if (!isEntry(id) && idErrors.size() < kMaxReportedIds && !idErrors.contains(id))
                idErrors.append(id);
        }
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const QList<TrayBus::MenuItem> &updated,
                                const QList<TrayBus::MenuItemKeys> &removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Enough for any menu this item has; a longer list of unknown ids is cut short.
    static constexpr int kMaxReportedIds = 64;

    // The upper bound is inclusive because entries start at 1: three entries make 0 to 3 valid. It
    // has to hold before properties() is called, which indexes the entries without a check of its
    // own.
    bool isEntry(int id) const { return id >= 0 && id <= m_menu.entries().size(); }

    // Works only while a D-Bus call is being handled, as the reply goes to the call that
    // QDBusContext knows as the current one.
    void unknownEntry(int id)
    {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu entry %1").arg(id));
    }

    // Builds all properties of a valid id, then narrows them to `names`; an empty list keeps them
    // all. Properties left out, such as whether an entry is enabled, take the protocol's defaults.
    QVariantMap properties(int id, const QStringList &names) const
    {
        QVariantMap all;
        if (id == 0) {
            all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else {
            const MenuEntry &entry = m_menu.entries().at(id - 1);
            if (entry.separator) {
                all.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                // An underscore marks the access key; a plain one is written twice.
                QString label = entry.title;
                // "my_file" becomes "my__file", which the host draws as "my_file" again.
                label.replace(QLatin1Char('_'), QLatin1String("__"));
                all.insert(QStringLiteral("label"), label);
                if (!entry.shortcut.isEmpty())
                    all.insert(QStringLiteral("shortcut"),
                               QVariant::fromValue(shortcut(entry.shortcut)));
            }
        }
        if (names.isEmpty())
            return all;
        QVariantMap wanted;
        // Names the entry does not have are skipped without an error, so a host may ask for more
        // than there is.
        for (const QString &name : names) {
            if (all.contains(name))
                wanted.insert(name, all.value(name));
        }
        return wanted;
    }

    // The keys as the toolkits name them: modifiers first, then the key, lower case.
    static TrayBus::Shortcut shortcut(const QKeySequence &sequence)
    {
        // Ctrl+Shift+, comes out as one chord: Control, Shift, comma. A sequence of several chords
        // gives one list for each, in the order they are pressed.
        TrayBus::Shortcut chords;
        for (int i = 0; i < sequence.count(); ++i) {
            const QKeyCombination combination = sequence[i];
            const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
            QStringList keys;
            if (modifiers & Qt::MetaModifier)
                keys << QStringLiteral("Super");
            if (modifiers & Qt::ControlModifier)
                keys << QStringLiteral("Control");
            if (modifiers & Qt::AltModifier)
                keys << QStringLiteral("Alt");
            if (modifiers & Qt::ShiftModifier)
                keys << QStringLiteral("Shift");
            // QKeySequence would write these keys as the characters themselves, where the menu
            // protocol wants their names.
            switch (combination.key()) {
            case Qt::Key_Comma:
                keys << QStringLiteral("comma");
                break;
            case Qt::Key_Period:
                keys << QStringLiteral("period");
                break;
            case Qt::Key_Plus:
                keys << QStringLiteral("plus");
                break;
            case Qt::Key_Minus:
                keys << QStringLiteral("minus");
                break;
            default:
                // The key alone, without its modifiers, or they would be named twice. Q gives "q"
                // and F5 gives "f5"; toString() is not translated by default.
                keys << QKeySequence(combination.key()).toString().toLower();
                break;
            }
            chords << keys;
        }
        return chords;
    }

    MenuModel &m_menu;
    // Grows with each change of the entries; hosts compare it to tell whether the layout they hold
    // is still current.
    uint m_revision = 1;
};

} // namespace

// Nothing reaches the bus before publish(). The process id keeps the name apart from those of
// other programs: process 4242 gets org.kde.StatusNotifierItem-4242-1.
StatusNotifierItem::StatusNotifierItem(const QDBusConnection &bus, const QIcon &icon,
                                       const QString &toolTip, MenuModel &menu, QObject *parent)
    : QObject(parent), m_bus(bus),
      m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                        .arg(QCoreApplication::applicationPid()))
{
    registerTypes();
    m_itemObject = new ItemObject(icon, toolTip, this);
    m_menuObject = new MenuObject(menu, this);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // An item that was never published, or whose publish() failed, holds nothing on the bus.
    if (!m_published)
        return;
    // Taken off the bus before QObject's destructor deletes the two objects, which are children of
    // this item.
    m_bus.unregisterObject(itemPath);
    m_bus.unregisterObject(menuPath);
    // A connection that is not open has no interface object.
    if (m_bus.interface())
        m_bus.interface()->unregisterService(m_serviceName);
}

bool StatusNotifierItem::publish()
{
    // Asking again is harmless: the objects and the name are registered once.
    if (m_published)
        return true;
    if (!m_bus.isConnected())
        return false;
    const auto contents = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                          QDBusConnection::ExportAllProperties;
    // The objects go first and the name last, so that whoever sees the name appear finds both
    // objects in place.
    if (!m_bus.registerObject(itemPath, m_itemObject, contents))
        return false;
    if (!m_bus.registerObject(menuPath, m_menuObject, contents) ||
        !m_bus.registerService(m_serviceName)) {
        // Whichever step failed, both paths are given up, which leaves the destructor nothing to
        // undo and lets publish() be tried again.
        m_bus.unregisterObject(itemPath);
        m_bus.unregisterObject(menuPath);
        return false;
    }
    m_published = true;
    return true;
}

#include "StatusNotifierItem.moc"
