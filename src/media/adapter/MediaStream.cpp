// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/adapter/MediaStream.h"

#include "media/adapter/AdapterRecord.h"
#include "media/adapter/PlayerChoice.h"

#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QSaveFile>

// Follows the MPRIS players on the bus and writes a record of the chosen one whenever it differs
// from the last written. start() subscribes and adds the players already there; after that, bus
// signals and asynchronous replies update m_players, and changed() starts a timer that ends in
// emitRecord(). Each entry keeps the owner of its bus name, by which signals are matched to
// players and replies meant for an earlier owner are dropped. playerForCommand() works without a
// stream, from the bus and the choice file alone.
MediaStream::MediaStream(QDBusConnection bus, int debounceMs, QString choiceFile, Writer write)
    : m_bus(std::move(bus)), m_choiceFile(std::move(choiceFile)), m_write(std::move(write))
{
    // One timeout per burst, so several changes close together give one record.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(std::max(0, debounceMs));
    connect(&m_debounce, &QTimer::timeout, this, &MediaStream::emitRecord);
    // A finished download goes the same way as a player's change: emitRecord() runs again and this
    // time finds the cover bytes.
    connect(&m_artwork, &ArtworkLoader::loaded, this, &MediaStream::changed);
    m_clock.start();
}

void MediaStream::start()
{
    // The subscriptions come before the list of names, so a player that appears in between is
    // announced rather than missed. One seen both ways is simply entered anew.
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    // Any sender may emit these, with any body: each is checked against the players' owners
    // and its signature when it arrives.
    m_bus.connect(QString(), Mpris::objectPath, Mpris::propertiesInterface,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(QString(), Mpris::objectPath, Mpris::playerInterface, QStringLiteral("Seeked"),
                  this, SLOT(onSeeked(QDBusMessage)));
    const QStringList names = Mpris::playerNames(m_bus);
    for (const QString &name : names)
        addPlayer(name, Mpris::ownerOf(m_bus, name));
    // With players, the first record follows their answers.
    if (names.isEmpty())
        emitRecord();
}

double MediaStream::now() const
{
    return m_clock.nsecsElapsed() / 1e9;
}

void MediaStream::addPlayer(const QString &busName, const QString &owner)
{
    if (owner.isEmpty())
        return;
    // The activity number is a counter, not a time: whoever was added or active last has the
    // highest.
    m_players.insert(busName, {owner, QString(), ++m_activity});
    auto *watcher = new QDBusPendingCallWatcher(Mpris::desktopEntryAsync(m_bus, busName), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, busName, owner, watcher] {
        watcher->deleteLater();
        const auto entry = Mpris::stringFromGetReply(watcher->reply());
        auto it = m_players.find(busName);
        // By the time the answer comes the player may have quit, or another process may hold its
        // name; the owner check keeps the old answer off the new entry.
        if (!entry || it == m_players.end() || it->owner != owner || it->desktopEntry == *entry)
            return;
        it->desktopEntry = *entry;
        changed();
    });
    read(busName);
}

void MediaStream::read(const QString &busName)
{
    auto it = m_players.find(busName);
    if (it == m_players.end())
        return;
    // One read at a time for each player. Requests made meanwhile fold into one: three signals
    // during a read cause a single further read, which sees the latest state.
    if (it->reading) {
        it->readAgain = true;
        return;
    }
    it->reading = true;
    auto *watcher = new QDBusPendingCallWatcher(Mpris::readPlayerAsync(m_bus, busName), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, busName, owner = it->owner, watcher] {
                watcher->deleteLater();
                onRead(busName, owner, watcher->reply());
            });
}

void MediaStream::onRead(const QString &busName, const QString &owner, const QDBusMessage &reply)
{
    auto it = m_players.find(busName);
    // The entry of a new owner has a read of its own under way, so an old reply must not clear its
    // flag either.
    if (it == m_players.end() || it->owner != owner)
        return;
    // Cleared before the follow-up below; otherwise read() would only set readAgain and return.
    it->reading = false;
    // A player that does not answer, or answers nonsense, keeps what it said before.
    if (const auto state = Mpris::playerFromReply(busName, reply)) {
        it->state = state;
        // The position is taken as true at the moment the reply arrives, and later times are
        // counted from here.
        it->readAt = now();
    }
    if (it->readAgain) {
        it->readAgain = false;
        read(busName);
    }
    changed();
}

QString MediaStream::playerOwnedBy(const QString &sender) const
{
    // Signals carry the sender's unique connection name, not the player's bus name, so the entry
    // is found by owner.
    for (auto it = m_players.constBegin(); it != m_players.constEnd(); ++it) {
        if (it->owner == sender)
            return it.key();
    }
    return {};
}

void MediaStream::settlePosition(Player &player)
{
    if (!player.state)
        return;
    // One reading of the clock serves both lines below, so no time falls between the old position
    // and its new starting point.
    const double at = now();
    player.state->positionMicroseconds =
        Mpris::extrapolatedPosition(*player.state, at - player.readAt);
    player.readAt = at;
}

void MediaStream::onNameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    if (!Mpris::isPlayerName(name))
        return;
    // Removed even when the name passes straight to a new owner, so nothing the old process said
    // is shown for the new one.
    m_players.remove(name);
    if (!newOwner.isEmpty())
        addPlayer(name, newOwner);
    changed();
}

void MediaStream::onPropertiesChanged(const QDBusMessage &message)
{
    const QString busName = playerOwnedBy(message.service());
    if (busName.isEmpty())
        return;
    const auto change = Mpris::propertiesChangedFrom(message);
    if (!change || change->interface != Mpris::playerInterface)
        return;
    // The name was just found in m_players, so this adds no entry.
    Player &player = m_players[busName];
    // What the signal says counts at once; the read that follows brings the position, which
    // players do not announce.
    if (!player.state) {
        // A player may signal before its first read is answered; a blank state lets the change be
        // kept.
        player.state = Mpris::PlayerState{};
        player.state->busName = busName;
    }
    // Must come before the new properties. The time since the last reading belongs to the old
    // status and rate: if a pause were applied first, the seconds played until then would be
    // judged by the paused state.
    settlePosition(player);
    Mpris::applyProperties(*player.state, change->changed);
    // A player that plays, pauses or changes track is the one the user just dealt with.
    if (change->changed.contains(QStringLiteral("Metadata")) ||
        change->changed.contains(QStringLiteral("PlaybackStatus")))
        player.lastActive = ++m_activity;
    // The announcement is left to onRead(), which calls changed() when the answer comes in, even a
    // failed one.
    read(busName);
}

void MediaStream::onSeeked(const QDBusMessage &message)
{
    const QString busName = playerOwnedBy(message.service());
    const auto position = Mpris::seekedFrom(message);
    if (busName.isEmpty() || !position)
        return;
    Player &player = m_players[busName];
    if (!player.state)
        return;
    // The new position and its time are set together; with the old time, the seconds before the
    // jump would be added to it.
    player.state->positionMicroseconds = *position;
    player.readAt = now();
    changed();
}

void MediaStream::changed()
{
    // The first change of a burst starts the wait; the rest ride along.
    if (!m_debounce.isActive())
        m_debounce.start();
}

void MediaStream::emitRecord()
{
    QList<PlayerCandidate> candidates;
    for (auto it = m_players.constBegin(); it != m_players.constEnd(); ++it) {
        // Players that have told nothing yet cannot be chosen.
        if (it->state)
            candidates.append({it.key(), it->state->playbackStatus, it->lastActive});
    }
    const auto chosen = choosePlayer(candidates);
    // A player that stopped stays the one commands go to, so "play" can start it again.
    if (chosen)
        rememberChoice(*chosen);

    QByteArray record = AdapterRecord::empty();
    if (chosen) {
        // The choice comes from the candidates, so the entry exists and its state is set.
        const Player &player = m_players[*chosen];
        const Mpris::PlayerState &state = *player.state;
        const QString application = AdapterRecord::applicationID(*chosen, player.desktopEntry);
        // While a cover is still downloading the record goes out without it, and a second one
        // follows when loaded() arrives.
        record = AdapterRecord::forPlayer(state,
                                          Mpris::extrapolatedPosition(state, now() - player.readAt),
                                          application, m_artwork.bytesFor(state.metadata.artUrl));
    }
    // The whole line is compared, position included, so an event that changed nothing visible
    // writes nothing.
    if (record == m_lastRecord)
        return;
    m_lastRecord = record;
    m_write(record);
}

void MediaStream::rememberChoice(const QString &busName)
{
    if (m_choiceFile.isEmpty() || busName == m_lastChoice)
        return;
    m_lastChoice = busName;
    // QSaveFile replaces the old file only on commit, so playerForCommand() cannot read a
    // half-written name.
    QSaveFile file(m_choiceFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(busName.toUtf8());
        file.commit();
    }
}

QString playerForCommand(const QDBusConnection &bus, const QString &choiceFile)
{
    const QStringList players = Mpris::playerNames(bus);
    QFile file(choiceFile);
    if (!choiceFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QString remembered = QString::fromUtf8(file.read(256)).trimmed();
        // A remembered player that has left the bus is passed over, and the choice is made anew
        // below.
        if (players.contains(remembered))
            return remembered;
    }
    // Every player is asked at once, so one that hangs costs one timeout, not one each.
    QList<QDBusPendingCall> calls;
    for (const QString &name : players)
        calls.append(Mpris::readPlayerAsync(bus, name));
    QList<PlayerCandidate> candidates;
    for (qsizetype i = 0; i < players.size(); ++i) {
        // The calls are already under way, so waiting for them in turn takes about as long as the
        // slowest.
        calls[i].waitForFinished();
        // Players without a usable answer drop out. Nothing is known here of who was active last,
        // so all get 0.
        if (const auto state = Mpris::playerFromReply(players[i], calls[i].reply()))
            candidates.append({players[i], state->playbackStatus, 0});
    }
    return choosePlayer(candidates).value_or(QString());
}
