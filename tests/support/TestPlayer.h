// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A small MPRIS player of the tests' own, on a bus connection of its own: it answers what real
// players answer and records the commands it receives. While playing, its position moves on
// with the clock at its rate.
class TestPlayer : public QObject
{
    Q_OBJECT

public:
    TestPlayer(const QString &busAddress, const QString &name);
    ~TestPlayer() override;

    bool isRegistered() const { return m_registered; }
    QString busName() const;

    // Changes announce themselves with PropertiesChanged, as players do.
    void setTrack(const QString &title, const QStringList &artists, qint64 lengthMicroseconds,
                  const QString &artUrl = {});
    void setStatus(const QString &status);
    void setPosition(qint64 microseconds);
    void setRate(double rate);
    void unregister();

    QString status() const { return m_status; }
    QVariantMap metadata() const;
    qint64 position() const;
    double rate() const { return m_rate; }
    QStringList calls;

    // Called by the adaptors.
    void playPause();
    void record(const QString &call) { calls.append(call); }
    void seekTo(const QDBusObjectPath &track, qint64 microseconds);

private:
    void announce(const QVariantMap &changed);

    QString m_connectionName;
    QDBusConnection m_connection;
    QString m_name;
    bool m_registered = false;
    QString m_status = QStringLiteral("Stopped");
    QString m_title;
    QStringList m_artists;
    qint64 m_length = 0;
    QString m_artUrl;
    // The position at `m_since`.
    qint64 m_position = 0;
    QElapsedTimer m_since;
    double m_rate = 1;
    int m_trackNumber = 0;
};

class TestPlayerRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)

public:
    explicit TestPlayerRoot(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QString identity() const { return QStringLiteral("Fenlo Test Player"); }
    QString desktopEntry() const { return QStringLiteral("fenlo-test-player"); }
    bool no() const { return false; }

public slots:
    void Raise() {}
    void Quit() {}
};

class TestPlayerControls : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit TestPlayerControls(TestPlayer *player) : QDBusAbstractAdaptor(player), m_player(player)
    {
    }
    QString playbackStatus() const { return m_player->status(); }
    QVariantMap metadata() const { return m_player->metadata(); }
    qlonglong position() const { return m_player->position(); }
    double rate() const { return m_player->rate(); }
    bool yes() const { return true; }

public slots:
    void PlayPause() { m_player->playPause(); }
    void Play() { m_player->record("Play"); }
    void Pause() { m_player->record("Pause"); }
    void Stop() { m_player->record("Stop"); }
    void Next() { m_player->record("Next"); }
    void Previous() { m_player->record("Previous"); }
    void Seek(qlonglong offset) { m_player->record(QString("Seek %1").arg(offset)); }
    void SetPosition(const QDBusObjectPath &track, qlonglong position)
    {
        m_player->seekTo(track, position);
    }

signals:
    void Seeked(qlonglong position);

private:
    TestPlayer *m_player;
};

// A player that answers as no well-behaved one does: property reads get whatever body the test
// sets, or no answer at all while it hangs; it sends signals with any body.
class RawPlayer : public QDBusVirtualObject
{
    Q_OBJECT

public:
    RawPlayer(const QString &busAddress, const QString &name);
    ~RawPlayer() override;

    bool isRegistered() const { return m_registered; }
    QString busName() const { return "org.mpris.MediaPlayer2." + m_name; }
    void emitSignal(const QString &interface, const QString &member, const QVariantList &arguments);

    // The arguments of the replies to Properties.GetAll and Properties.Get.
    QVariantList getAllReply;
    QVariantList getReply;
    // Takes every call and never answers.
    bool hang = false;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString m_connectionName;
    QDBusConnection m_connection;
    QString m_name;
    bool m_registered = false;
};

// Bodies of types that MPRIS does not allow, for RawPlayer.
struct WrongStruct
{
    QString text;
    int number = 0;
};
Q_DECLARE_METATYPE(WrongStruct)
QDBusArgument &operator<<(QDBusArgument &argument, const WrongStruct &value);
const QDBusArgument &operator>>(const QDBusArgument &argument, WrongStruct &value);
// Registers the types above with QtDBus; call once before using them.
void registerWrongTypes();
