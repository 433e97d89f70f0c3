// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TestPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QUuid>

// Puts media players on a test's bus, each over a connection of its own. TestPlayer keeps a
// playback state that its two adaptors expose as the MPRIS interfaces; commands from the bus come
// back through them into the player, which notes them in `calls`. Changes of track, rate and
// status go out as signals through announce(). RawPlayer instead receives the raw messages and
// answers with whatever the test has set.
TestPlayer::TestPlayer(const QString &busAddress, const QString &name)
    : m_connectionName(QUuid::createUuid().toString()),
      m_connection(QDBusConnection::connectToBus(busAddress, m_connectionName)), m_name(name)
{
    // The adaptors are children of this object, which deletes them. They are made before
    // registerObject(), which exports them with it.
    new TestPlayerRoot(this);
    new TestPlayerControls(this);
    m_since.start();
    // The object comes before the name, so a client that sees the name appear finds the player
    // already there.
    m_registered = m_connection.registerObject("/org/mpris/MediaPlayer2", this,
                                               QDBusConnection::ExportAdaptors) &&
                   m_connection.registerService(busName());
}

TestPlayer::~TestPlayer()
{
    unregister();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString TestPlayer::busName() const
{
    return "org.mpris.MediaPlayer2." + m_name;
}

// Clears m_registered, so a test may call it to make the player vanish and the destructor's call
// then does nothing.
void TestPlayer::unregister()
{
    if (!m_registered)
        return;
    m_connection.unregisterService(busName());
    m_connection.unregisterObject("/org/mpris/MediaPlayer2");
    m_registered = false;
}

// Empty while there is no title, which stands for no track. The art address is left out rather
// than sent empty.
QVariantMap TestPlayer::metadata() const
{
    if (m_title.isEmpty())
        return {};
    QVariantMap map{
        {"mpris:trackid",
         QVariant::fromValue(QDBusObjectPath(QString("/org/fenlo/track/%1").arg(m_trackNumber)))},
        {"xesam:title", m_title},
        {"xesam:artist", m_artists},
        {"mpris:length", QVariant::fromValue(m_length)},
    };
    if (!m_artUrl.isEmpty())
        map.insert("mpris:artUrl", m_artUrl);
    return map;
}

// The number goes up before metadata() is built, so even the same title set twice gets a new track
// id: the first is /org/fenlo/track/1. Position and status stay as they are.
void TestPlayer::setTrack(const QString &title, const QStringList &artists,
                          qint64 lengthMicroseconds, const QString &artUrl)
{
    m_title = title;
    m_artists = artists;
    m_length = lengthMicroseconds;
    m_artUrl = artUrl;
    ++m_trackNumber;
    announce({{"Metadata", metadata()}});
}

qint64 TestPlayer::position() const
{
    if (m_status != "Playing")
        return m_position;
    // Nanoseconds become microseconds: 2 seconds after m_since at rate 1.5 add 3000000.
    return m_position + qint64(double(m_since.nsecsElapsed()) / 1000.0 * m_rate);
}

// Position and clock change together, because position() counts from both. Sends no signal.
void TestPlayer::setPosition(qint64 microseconds)
{
    m_position = microseconds;
    m_since.restart();
}

void TestPlayer::setRate(double rate)
{
    // Fixes the position reached so far at the old rate; otherwise the new rate would apply to
    // time already played.
    setPosition(position());
    m_rate = rate;
    announce({{"Rate", rate}});
}

void TestPlayer::setStatus(const QString &status)
{
    // Must come before the new status. Pausing keeps the time played until now, and resuming
    // restarts the clock so that the pause is not counted.
    setPosition(position());
    m_status = status;
    announce({{"PlaybackStatus", status}});
}

void TestPlayer::playPause()
{
    record("PlayPause");
    setStatus(m_status == "Playing" ? "Paused" : "Playing");
}

void TestPlayer::seekTo(const QDBusObjectPath &track, qint64 microseconds)
{
    record(QString("SetPosition %1 %2").arg(track.path()).arg(microseconds));
    setPosition(microseconds);
}

// The arguments are the interface, the changed values and the list of invalidated names, here
// empty.
void TestPlayer::announce(const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_connection.send(signal);
}

RawPlayer::RawPlayer(const QString &busAddress, const QString &name)
    : m_connectionName(QUuid::createUuid().toString()),
      m_connection(QDBusConnection::connectToBus(busAddress, m_connectionName)), m_name(name)
{
    // A virtual object gets the calls to its path unparsed, in handleMessage().
    m_registered = m_connection.registerVirtualObject("/org/mpris/MediaPlayer2", this) &&
                   m_connection.registerService(busName());
}

RawPlayer::~RawPlayer()
{
    m_connection.unregisterService(busName());
    m_connection.unregisterObject("/org/mpris/MediaPlayer2");
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// True tells QtDBus that the call is dealt with. While `hang` is set that also keeps it from
// sending an error reply, so the caller waits until its own timeout. Only the member name is
// looked at, and other calls get an empty reply.
bool RawPlayer::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (hang)
        return true;
    if (message.member() == "GetAll")
        connection.send(message.createReply(getAllReply));
    else if (message.member() == "Get")
        connection.send(message.createReply(getReply));
    else
        connection.send(message.createReply());
    return true;
}

void RawPlayer::emitSignal(const QString &interface, const QString &member,
                           const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal("/org/mpris/MediaPlayer2", interface, member);
    signal.setArguments(arguments);
    m_connection.send(signal);
}

// Written as a D-Bus structure of a string and an int; the reading operator must keep the same
// order.
QDBusArgument &operator<<(QDBusArgument &argument, const WrongStruct &value)
{
    argument.beginStructure();
    argument << value.text << value.number;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WrongStruct &value)
{
    argument.beginStructure();
    argument >> value.text >> value.number;
    argument.endStructure();
    return argument;
}

// QtDBus can only send custom types that are registered. The two maps hold plain strings or ints
// where MPRIS has variants.
void registerWrongTypes()
{
    qDBusRegisterMetaType<WrongStruct>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QMap<QString, int>>();
}
