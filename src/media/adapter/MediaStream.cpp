#include "media/adapter/MediaStream.h"

#include "media/adapter/AdapterRecord.h"
#include "media/adapter/PlayerChoice.h"
#include "platform/linux/Mpris.h"

#include <QFile>
#include <QSaveFile>

MediaStream::MediaStream(QDBusConnection bus, int debounceMs, QString choiceFile, Writer write)
    : m_bus(std::move(bus)), m_choiceFile(std::move(choiceFile)), m_write(std::move(write))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(std::max(0, debounceMs));
    connect(&m_debounce, &QTimer::timeout, this, &MediaStream::emitRecord);
    connect(&m_artwork, &ArtworkLoader::loaded, this, &MediaStream::changed);
}

void MediaStream::start()
{
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    // Any sender may emit these; each is checked against the players' owners when it arrives.
    m_bus.connect(QString(), Mpris::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    m_bus.connect(QString(), Mpris::objectPath, Mpris::playerInterface, QStringLiteral("Seeked"),
                  this, SLOT(onSeeked(qlonglong, QDBusMessage)));
    for (const QString &name : Mpris::playerNames(m_bus))
        addPlayer(name, Mpris::ownerOf(m_bus, name));
    emitRecord();
}

void MediaStream::addPlayer(const QString &busName, const QString &owner)
{
    if (owner.isEmpty())
        return;
    m_players.insert(busName, {owner, Mpris::desktopEntry(m_bus, busName), ++m_activity});
}

QString MediaStream::playerOwnedBy(const QString &sender) const
{
    for (auto it = m_players.constBegin(); it != m_players.constEnd(); ++it) {
        if (it->owner == sender)
            return it.key();
    }
    return {};
}

void MediaStream::onNameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    if (!Mpris::isPlayerName(name))
        return;
    m_players.remove(name);
    if (!newOwner.isEmpty())
        addPlayer(name, newOwner);
    changed();
}

void MediaStream::onPropertiesChanged(const QString &interface,
                                      const QVariantMap &changedProperties, const QStringList &,
                                      const QDBusMessage &message)
{
    const QString player = playerOwnedBy(message.service());
    if (player.isEmpty() || interface != Mpris::playerInterface)
        return;
    // A player that plays, pauses or changes track is the one the user just dealt with.
    if (changedProperties.contains(QStringLiteral("Metadata")) ||
        changedProperties.contains(QStringLiteral("PlaybackStatus")))
        m_players[player].lastActive = ++m_activity;
    changed();
}

void MediaStream::onSeeked(qlonglong, const QDBusMessage &message)
{
    if (!playerOwnedBy(message.service()).isEmpty())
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
    QHash<QString, Mpris::PlayerState> states;
    for (auto it = m_players.constBegin(); it != m_players.constEnd(); ++it) {
        if (const auto state = Mpris::readPlayer(m_bus, it.key())) {
            states.insert(it.key(), *state);
            candidates.append({it.key(), state->playbackStatus, it->lastActive});
        }
    }
    const auto chosen = choosePlayer(candidates);
    rememberChoice(chosen.value_or(QString()));

    QByteArray record = AdapterRecord::empty();
    if (chosen) {
        const Mpris::PlayerState &state = states.value(*chosen);
        const QString application =
            AdapterRecord::applicationID(*chosen, m_players.value(*chosen).desktopEntry);
        record =
            AdapterRecord::forPlayer(state, application, m_artwork.bytesFor(state.metadata.artUrl));
    }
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
        if (players.contains(remembered))
            return remembered;
    }
    QList<PlayerCandidate> candidates;
    for (const QString &name : players) {
        if (const auto state = Mpris::readPlayer(bus, name))
            candidates.append({name, state->playbackStatus, 0});
    }
    return choosePlayer(candidates).value_or(QString());
}
