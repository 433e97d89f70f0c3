#include "media/adapter/AdapterRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace AdapterRecord {

QByteArray empty()
{
    return QByteArrayLiteral("{\"payload\":{}}");
}

QByteArray forPlayer(const Mpris::PlayerState &state, const QString &applicationID,
                     const std::optional<QByteArray> &artwork)
{
    if (state.metadata.title.isEmpty())
        return empty();
    QJsonObject payload;
    payload.insert(QStringLiteral("title"), state.metadata.title);
    payload.insert(QStringLiteral("artist"), state.metadata.artists.join(QStringLiteral(", ")));
    payload.insert(QStringLiteral("playing"), state.playbackStatus == QLatin1String("Playing"));
    if (!applicationID.isEmpty())
        payload.insert(QStringLiteral("bundleIdentifier"), applicationID);
    if (artwork && !artwork->isEmpty())
        payload.insert(QStringLiteral("artworkData"), QString::fromLatin1(artwork->toBase64()));
    if (state.metadata.lengthMicroseconds)
        payload.insert(QStringLiteral("duration"), *state.metadata.lengthMicroseconds / 1e6);
    if (state.positionMicroseconds)
        payload.insert(QStringLiteral("elapsedTime"), *state.positionMicroseconds / 1e6);
    return QJsonDocument(QJsonObject{{QStringLiteral("payload"), payload}})
        .toJson(QJsonDocument::Compact);
}

QString applicationID(const QString &busName, const QString &desktopEntry)
{
    if (!desktopEntry.isEmpty())
        return desktopEntry;
    if (!Mpris::isPlayerName(busName))
        return {};
    return busName.mid(Mpris::busPrefix.size()).section(QLatin1Char('.'), 0, 0);
}

} // namespace AdapterRecord
