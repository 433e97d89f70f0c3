#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <optional>

// Cover bytes for a player's art URL: a local file, a data: URI, or an http(s) download with
// a size cap and a timeout. The last cover is kept, so repeated records cost nothing.
class ArtworkLoader : public QObject
{
    Q_OBJECT

public:
    // Well under the reader's line limit once written as Base64 (4 bytes for every 3).
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;
    static constexpr int timeoutMs = 5000;

    // The bytes when they are at hand; for a download not yet done, starts it and returns
    // nothing (loaded() follows when it completes).
    std::optional<QByteArray> bytesFor(const QString &artUrl);

    // Decodes a data: URI; absent when it is not one or is malformed.
    static std::optional<QByteArray> decodeDataUri(const QString &uri);

signals:
    void loaded();

private:
    void download(const QUrl &url);

    QString m_url;
    std::optional<QByteArray> m_bytes;
    QSet<QString> m_downloading;
    QNetworkAccessManager *m_network = nullptr;
};
