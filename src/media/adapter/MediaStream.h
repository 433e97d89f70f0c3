#pragma once

#include "media/adapter/ArtworkLoader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

// Follows every MPRIS player on the session bus and writes one record whenever what plays
// changes, a burst of changes coalesced into one record.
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
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &invalidated, const QDBusMessage &message);
    void onSeeked(qlonglong position, const QDBusMessage &message);

private:
    struct Player
    {
        QString owner;
        QString desktopEntry;
        quint64 lastActive = 0;
    };

    void addPlayer(const QString &busName, const QString &owner);
    // The player a signal came from, checked against the bus's own record of name owners.
    QString playerOwnedBy(const QString &sender) const;
    void changed();
    void emitRecord();
    void rememberChoice(const QString &busName);

    QDBusConnection m_bus;
    QString m_choiceFile;
    Writer m_write;
    QHash<QString, Player> m_players;
    quint64 m_activity = 0;
    QTimer m_debounce;
    QByteArray m_lastRecord;
    QString m_lastChoice;
    ArtworkLoader m_artwork;
};

// The player a one-shot command acts on: the one the stream chose last, while it is still on
// the bus, otherwise the best one now.
QString playerForCommand(const QDBusConnection &bus, const QString &choiceFile);
