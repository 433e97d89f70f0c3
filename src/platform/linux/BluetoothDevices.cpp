// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/BluetoothDevices.h"

#include "common/OutsideText.h"
#include "platform/linux/BlueZ.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>

namespace BlueZ {

namespace {

const auto service = QStringLiteral("org.bluez");
const auto adapterInterface = QStringLiteral("org.bluez.Adapter1");
const auto deviceInterface = QStringLiteral("org.bluez.Device1");
const auto batteryInterface = QStringLiteral("org.bluez.Battery1");

// Qt hands over nested D-Bus types as an unread QDBusArgument. The signature is compared before
// anything is read, because the reading code relies on the layout it names; anything else is
// absent.
std::optional<QDBusArgument> argumentFrom(const QVariant &value, const char *signature)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

// An a{sa{sv}} of interfaces and their properties, read into the two that matter.
Object objectFrom(const QDBusArgument &interfaces)
{
    Object object;
    interfaces.beginMap();
    // Entries are read in full even when their interface is not wanted, since the argument is a
    // stream and the next entry starts where this one ends. For an adapter its presence is enough,
    // so its properties are dropped.
    while (!interfaces.atEnd()) {
        QString name;
        QVariantMap properties;
        interfaces.beginMapEntry();
        interfaces >> name >> properties;
        interfaces.endMapEntry();
        if (name == adapterInterface)
            object.adapter = true;
        else if (name == deviceInterface)
            object.device = properties;
        else if (name == batteryInterface)
            object.battery = properties;
    }
    interfaces.endMap();
    return object;
}

// A missing property and one that is not a string both give an empty text.
QString textAt(const QVariantMap &properties, const QString &key)
{
    const QVariant value = properties.value(key);
    if (value.userType() != QMetaType::QString)
        return {};
    // Cut twice: to 400 characters first, to bound the work on a very long value, and to 200 once
    // the text is cleaned and trimmed.
    return OutsideText::oneLine(value.toString().left(maxNameLength * 2))
        .trimmed()
        .left(maxNameLength);
}

bool isSignal(const QDBusMessage &message, const char *signature, qsizetype arguments)
{
    return message.type() == QDBusMessage::SignalMessage &&
           message.signature() == QLatin1String(signature) &&
           message.arguments().size() == arguments;
}

} // namespace

std::optional<Objects> managedObjectsFrom(const QDBusMessage &reply)
{
    // An error reply, such as a timeout or BlueZ not running, is not a ReplyMessage and ends here
    // as absent.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().size() != 1)
        return std::nullopt;
    const auto list = argumentFrom(reply.arguments().first(), "a{oa{sa{sv}}}");
    if (!list)
        return std::nullopt;
    Objects objects;
    list->beginMap();
    while (!list->atEnd()) {
        QDBusObjectPath path;
        list->beginMapEntry();
        *list >> path;
        const Object object = objectFrom(*list);
        list->endMapEntry();
        // Beyond the bound, objects are still read to move through the map but are not kept.
        if (objects.size() < maxObjects)
            objects.insert(path.path(), object);
    }
    list->endMap();
    return objects;
}

std::optional<std::pair<QString, Object>> interfacesAddedFrom(const QDBusMessage &signal)
{
    if (!isSignal(signal, "oa{sa{sv}}", 2))
        return std::nullopt;
    const QVariant path = signal.arguments().at(0);
    const auto interfaces = argumentFrom(signal.arguments().at(1), "a{sa{sv}}");
    if (path.userType() != qMetaTypeId<QDBusObjectPath>() || !interfaces)
        return std::nullopt;
    // Holds just what this signal announces; the caller merges it into what is known of the
    // object.
    return std::pair{path.value<QDBusObjectPath>().path(), objectFrom(*interfaces)};
}

std::optional<std::pair<QString, QStringList>> interfacesRemovedFrom(const QDBusMessage &signal)
{
    if (!isSignal(signal, "oas", 2))
        return std::nullopt;
    const QVariant path = signal.arguments().at(0);
    const QVariant names = signal.arguments().at(1);
    // Qt turns a plain array of strings into a QStringList itself, so argumentFrom() is not used
    // for it.
    if (path.userType() != qMetaTypeId<QDBusObjectPath>() ||
        names.userType() != QMetaType::QStringList)
        return std::nullopt;
    return std::pair{path.value<QDBusObjectPath>().path(), names.toStringList()};
}

// All checks come before the first write, so a signal that is refused leaves `objects` as it was.
// True means the signal was applied, even if the values are the same as before.
bool applyPropertiesChanged(Objects &objects, const QDBusMessage &signal)
{
    if (!isSignal(signal, "sa{sv}as", 3))
        return false;
    const QVariantList arguments = signal.arguments();
    const QString interface = arguments.at(0).toString();
    if (interface != deviceInterface && interface != batteryInterface)
        return false;
    const auto changed = argumentFrom(arguments.at(1), "a{sv}");
    if (!changed || arguments.at(2).userType() != QMetaType::QStringList)
        return false;
    QVariantMap values;
    *changed >> values;
    const auto object = objects.find(signal.path());
    if (object == objects.end())
        return false;
    std::optional<QVariantMap> &properties =
        interface == deviceInterface ? object->device : object->battery;
    // The object is known but this interface of it is not, so there are no properties to update.
    if (!properties)
        return false;
    // The signal carries the changed properties alone, so they are laid over the old ones: a new
    // Percentage leaves the other battery properties in place.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        properties->insert(it.key(), it.value());
    // These changed without their new value being sent. Removing them makes them count as missing
    // instead of showing an outdated value.
    for (const QString &gone : arguments.at(2).toStringList())
        properties->remove(gone);
    return true;
}

QList<BluetoothDevice> devicesFrom(const Objects &objects)
{
    const bool anyAdapter = std::any_of(objects.cbegin(), objects.cend(),
                                        [](const Object &object) { return object.adapter; });
    QList<BluetoothDevice> devices;
    // Device objects can still be in the hash when the adapter has gone; without an adapter none
    // of them is listed.
    if (!anyAdapter)
        return devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it->device)
            continue;
        const QVariantMap &properties = *it->device;
        BluetoothDevice device;
        device.id = it.key();
        device.address = textAt(properties, QStringLiteral("Address")).toUpper();
        // Alias is what the user may have renamed the device to, so it goes before the device's
        // own Name.
        device.name = textAt(properties, QStringLiteral("Alias"));
        if (device.name.isEmpty())
            device.name = textAt(properties, QStringLiteral("Name"));
        device.icon = textAt(properties, QStringLiteral("Icon"));
        const QVariant connected = properties.value(QStringLiteral("Connected"));
        // Missing or of another type counts as not connected.
        device.connected = connected.userType() == QMetaType::Bool && connected.toBool();
        if (it->battery) {
            const QVariant percentage = it->battery->value(QStringLiteral("Percentage"));
            // A byte, as BlueZ sends it; beyond 100 is kept to 100.
            if (percentage.userType() == QMetaType::UChar)
                device.battery = std::min(int(percentage.value<uchar>()), 100);
        }
        devices.append(device);
    }
    return devices;
}

} // namespace BlueZ

namespace {

// Everything comes from BlueZ's own announcements: its objects are read once when watching
// starts (and again when BlueZ itself starts), then followed through InterfacesAdded,
// InterfacesRemoved and PropertiesChanged.
class BlueZDevices : public BluetoothDevices
{
    Q_OBJECT

public:
    explicit BlueZDevices(const QDBusConnection &bus) : m_bus(bus) {}
    // Takes back the signal connections and drops a call under way. If devices were listed,
    // listeners hear changed() once more with the list empty.
    ~BlueZDevices() override { watch(false); }

    bool watch(bool on) override
    {
        // Nothing to do when the state is already right. Stopping twice succeeds; asking again to
        // watch answers whether the bus is still connected.
        if (on == m_watching)
            return !on || m_bus.isConnected();
        if (!on) {
            m_watching = false;
            m_serviceWatcher.reset();
            // A connection is undone only by the same arguments it was made with, so both
            // directions take them from signalsRead().
            for (const SignalSlot &signal : signalsRead())
                m_bus.disconnect(BlueZ::service, QString(), signal.interface, signal.name,
                                 signal.argumentMatch, QString(), this, signal.slot);
            // Destroying the watcher drops the answer under way, which would otherwise fill the
            // list again after watching has ended.
            m_pending.reset();
            m_readAgain = false;
            // Reset before publish(), so a listener that asks isLoaded() from changed() gets the
            // new state.
            m_loaded = false;
            m_objects.clear();
            publish();
            return true;
        }
        // Checked before m_watching is set, so a later call can try again.
        if (!m_bus.isConnected())
            return false;
        m_watching = true;
        m_serviceWatcher = std::make_unique<QDBusServiceWatcher>(
            BlueZ::service, m_bus, QDBusServiceWatcher::WatchForOwnerChange);
        connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) {
                    // The old objects belonged to the service that left, so they go at once. An
                    // empty owner means BlueZ stopped; otherwise a new one has started and its
                    // objects are read.
                    m_objects.clear();
                    publish();
                    if (!owner.isEmpty())
                        read();
                });
        // Connected before the first read, so that no change falls between the two; one that
        // arrives during the read sets m_readAgain. The empty path takes signals from any object.
        for (const SignalSlot &signal : signalsRead())
            m_bus.connect(BlueZ::service, QString(), signal.interface, signal.name,
                          signal.argumentMatch, QString(), this, signal.slot);
        read();
        return true;
    }

    QList<BluetoothDevice> devices() const override { return m_devices; }
    // True from the first answer on, even a failed one, until watching stops; an empty list is
    // then a result and not a pending question.
    bool isLoaded() const override { return m_loaded; }

private slots:
    void onInterfacesAdded(const QDBusMessage &signal)
    {
        // The answer under way will replace all of m_objects, and with it anything applied now. So
        // the change is only noted, and everything is read once more afterwards.
        if (m_pending) {
            m_readAgain = true;
            return;
        }
        const auto added = BlueZ::interfacesAddedFrom(signal);
        // A full hash still takes news of objects it knows: at 1024 objects a new path is turned
        // away, but a battery added to a known device is kept.
        if (!added || (!m_objects.contains(added->first) && m_objects.size() >= BlueZ::maxObjects))
            return;
        // Creates the object if it is new and merges otherwise, since the signal lists only the
        // interfaces gained. A battery that appears later must not wipe the device's properties.
        BlueZ::Object &object = m_objects[added->first];
        object.adapter |= added->second.adapter;
        if (added->second.device)
            object.device = added->second.device;
        if (added->second.battery)
            object.battery = added->second.battery;
        publish();
    }

    void onInterfacesRemoved(const QDBusMessage &signal)
    {
        if (m_pending) {
            m_readAgain = true;
            return;
        }
        const auto removed = BlueZ::interfacesRemovedFrom(signal);
        if (!removed)
            return;
        const auto object = m_objects.find(removed->first);
        if (object == m_objects.end())
            return;
        // Interfaces that are not read may be named too and are passed over.
        for (const QString &interface : removed->second) {
            if (interface == BlueZ::adapterInterface)
                object->adapter = false;
            else if (interface == BlueZ::deviceInterface)
                object->device.reset();
            else if (interface == BlueZ::batteryInterface)
                object->battery.reset();
        }
        // An object with nothing left to read gives up its place under the bound.
        if (!object->adapter && !object->device && !object->battery)
            m_objects.erase(object);
        publish();
    }

    void onPropertiesChanged(const QDBusMessage &signal)
    {
        if (m_pending) {
            m_readAgain = true;
            return;
        }
        // Many applied changes touch properties the list does not show, such as signal strength;
        // publish() compares the lists and then tells nothing.
        if (BlueZ::applyPropertiesChanged(m_objects, signal))
            publish();
    }

private:
    // One connection to the bus. The slot is kept as the text SLOT() makes, which QDBusConnection
    // takes for both connecting and disconnecting.
    struct SignalSlot
    {
        QString interface;
        QString name;
        QStringList argumentMatch;
        const char *slot;
    };
    // Property changes only of the two interfaces read, chosen by the bus itself: BlueZ also
    // tells of its media players' positions, which Fenlo would otherwise be woken for.
    static QList<SignalSlot> signalsRead()
    {
        const QString manager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        const QString changed = QStringLiteral("PropertiesChanged");
        // One slot serves both entries below. They differ in the match on the signal's first
        // argument, which names the interface whose properties changed.
        const char *onChanged = SLOT(onPropertiesChanged(QDBusMessage));
        return {
            {manager, QStringLiteral("InterfacesAdded"), {}, SLOT(onInterfacesAdded(QDBusMessage))},
            {manager,
             QStringLiteral("InterfacesRemoved"),
             {},
             SLOT(onInterfacesRemoved(QDBusMessage))},
            {properties, changed, {BlueZ::deviceInterface}, onChanged},
            {properties, changed, {BlueZ::batteryInterface}, onChanged},
        };
    }

    // Asks for every object, without waiting on the main thread for the answer.
    void read()
    {
        // One call at a time; however many requests come in meanwhile, they lead to one more read.
        if (m_pending) {
            m_readAgain = true;
            return;
        }
        const QDBusMessage call =
            QDBusMessage::createMethodCall(BlueZ::service, QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                           QStringLiteral("GetManagedObjects"));
        // A BlueZ that does not answer within 5 seconds gives an error reply, so the read still
        // ends.
        m_pending = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(call, 5000));
        connect(m_pending.get(), &QDBusPendingCallWatcher::finished, this, [this] {
            const QDBusMessage reply = m_pending->reply();
            // The watcher is the sender of the signal being handled, so it is deleted later and
            // not here. Releasing it also empties m_pending, which lets the signal handlers apply
            // changes again.
            m_pending.release()->deleteLater();
            // A failed or malformed reply counts as no objects at all.
            m_objects = BlueZ::managedObjectsFrom(reply).value_or(BlueZ::Objects{});
            const bool first = !m_loaded;
            m_loaded = true;
            // The first answer is told even when the list stays empty, so that listeners learn it
            // has loaded. When publish() has told already, it is not said twice.
            if (!publish() && first)
                emit changed();
            // Comes after the list was told: a listener that stops watching there clears the flag,
            // and no new read begins.
            if (m_readAgain) {
                m_readAgain = false;
                read();
            }
        });
    }

    // True when the list changed and was told.
    bool publish()
    {
        QList<BluetoothDevice> devices = BlueZ::devicesFrom(m_objects);
        // The hash gives no fixed order. Sorted by id, equal contents compare as equal, and
        // listeners see a steady order.
        std::sort(devices.begin(), devices.end(),
                  [](const BluetoothDevice &a, const BluetoothDevice &b) { return a.id < b.id; });
        if (devices == m_devices)
            return false;
        // Stored before the signal, so that devices() already answers with the new list inside it.
        m_devices = devices;
        emit changed();
        return true;
    }

    QDBusConnection m_bus;
    bool m_watching = false;
    std::unique_ptr<QDBusServiceWatcher> m_serviceWatcher;
    // Set while a read is under way; the signal handlers go by it to apply a change or put it off.
    std::unique_ptr<QDBusPendingCallWatcher> m_pending;
    bool m_readAgain = false;
    bool m_loaded = false;
    // What BlueZ has told, adapters included; m_devices is the list last made from it and told to
    // listeners.
    BlueZ::Objects m_objects;
    QList<BluetoothDevice> m_devices;
};

} // namespace

std::unique_ptr<BluetoothDevices> createSystemBluetoothDevices()
{
    return createBluetoothDevices(QDBusConnection::systemBus());
}

std::unique_ptr<BluetoothDevices> createBluetoothDevices(const QDBusConnection &bus)
{
    return std::make_unique<BlueZDevices>(bus);
}

#include "BluetoothDevices.moc"
