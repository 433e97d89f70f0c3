// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "media/adapter/ArtworkLoader.h"
#include "platform/linux/Mpris.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Follows every MPRIS player on the session bus and writes one record whenever what plays
// changes, a burst of changes coalesced into one record.
//
// Records are made from what each player last said, never by asking every player then: a
// player is asked (without waiting) only when it appears or changes, so one that hangs delays
// nothing but its own news. Positions move on from when they were read, at the player's rate.
class MediaStream : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<void(const QByteArray &line)>;

    // `choiceFile` is where the chosen player's name is kept for one-shot commands; may be empty.
    MediaStream(QDBusConnection bus, int debounceMs, QString choiceFile, Writer write);

    void start();

private slots:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void onPropertiesChanged(const QDBusMessage &message);
    void onSeeked(const QDBusMessage &message);

private:
    struct Player
    {
        QString owner;
        QString desktopEntry;
        quint64 lastActive = 0;
        // What the player said last; absent until it first answers.
        std::optional<Mpris::PlayerState> state;
        // When its position was read, in seconds of `m_clock`.
        double readAt = 0;
        // A read is on its way; another is wanted once it is back.
        bool reading = false;
        bool readAgain = false;
    };

    void addPlayer(const QString &busName, const QString &owner);
    void read(const QString &busName);
    void onRead(const QString &busName, const QString &owner, const QDBusMessage &reply);
    // The player a signal came from, checked against the bus's own record of name owners.
    QString playerOwnedBy(const QString &sender) const;
    // Moves a playing player's position on to now, so that a change applies from here.
    void settlePosition(Player &player);
    double now() const;
    void changed();
    void emitRecord();
    void rememberChoice(const QString &busName);

    QDBusConnection m_bus;
    QString m_choiceFile;
    Writer m_write;
    QHash<QString, Player> m_players;
    quint64 m_activity = 0;
    QTimer m_debounce;
    QElapsedTimer m_clock;
    QByteArray m_lastRecord;
    QString m_lastChoice;
    ArtworkLoader m_artwork;
};

// The player a one-shot command acts on: the one the stream chose last, while it is still on
// the bus (also when it has stopped since), otherwise the best one now.
QString playerForCommand(const QDBusConnection &bus, const QString &choiceFile);
