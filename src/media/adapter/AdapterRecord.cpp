// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/adapter/AdapterRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace AdapterRecord {

namespace {

// Writes a player's state as a one-line JSON record with the keys parseStreamLine reads.
// forPlayer() fills the payload from the MPRIS state and falls back to empty() when there is no
// title; applicationID() supplies the name it stores as the bundle identifier. Compact JSON
// escapes line feeds inside texts, so a record stays on one line.
QByteArray line(const QJsonObject &payload)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("payload"), payload}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray empty()
{
    return QByteArrayLiteral("{\"payload\":{}}");
}

QByteArray forPlayer(const Mpris::PlayerState &state, std::optional<qint64> positionMicroseconds,
                     const QString &applicationID, const std::optional<QByteArray> &artwork)
{
    if (state.metadata.title.isEmpty())
        return empty();
    QJsonObject payload;
    payload.insert(QStringLiteral("title"), state.metadata.title.left(maxTextLength));
    // Cut after joining, so the limit holds for all artists together, not for each.
    payload.insert(QStringLiteral("artist"),
                   state.metadata.artists.join(QStringLiteral(", ")).left(maxTextLength));
    payload.insert(QStringLiteral("playing"), state.playbackStatus == QLatin1String("Playing"));
    if (!applicationID.isEmpty())
        payload.insert(QStringLiteral("bundleIdentifier"), applicationID.left(maxTextLength));
    // MPRIS counts in microseconds, the record in seconds: 215500000 becomes 215.5.
    if (state.metadata.lengthMicroseconds)
        payload.insert(QStringLiteral("duration"), *state.metadata.lengthMicroseconds / 1e6);
    if (positionMicroseconds)
        payload.insert(QStringLiteral("elapsedTime"), *positionMicroseconds / 1e6);
    // Left out at normal speed, as adapters that know no rate do.
    if (state.rate && *state.rate != 1.0)
        payload.insert(QStringLiteral("playbackRate"), *state.rate);
    if (artwork && !artwork->isEmpty()) {
        // Base64 takes 4 bytes for every 3, plus the key and its quotes.
        const qsizetype coverBytes = (artwork->size() + 2) / 3 * 4 + 32;
        // The record is measured as written, since escaping can make a text longer than its
        // character count.
        const QByteArray without = line(payload);
        if (without.size() + coverBytes <= maxRecordBytes) {
            payload.insert(QStringLiteral("artworkData"), QString::fromLatin1(artwork->toBase64()));
            return line(payload);
        }
        return without;
    }
    return line(payload);
}

QString applicationID(const QString &busName, const QString &desktopEntry)
{
    if (!desktopEntry.isEmpty())
        return desktopEntry;
    // For any other name the result is empty, and forPlayer() then leaves the identifier out.
    if (!Mpris::isPlayerName(busName))
        return {};
    return busName.mid(Mpris::busPrefix.size()).section(QLatin1Char('.'), 0, 0);
}

} // namespace AdapterRecord
