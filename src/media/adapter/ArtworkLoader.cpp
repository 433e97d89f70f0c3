#include "media/adapter/ArtworkLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

std::optional<QByteArray> ArtworkLoader::decodeDataUri(const QString &uri)
{
    if (!uri.startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString header = uri.mid(5, comma - 5);
    const QByteArray data = uri.mid(comma + 1).toLatin1();
    if (header.endsWith(QLatin1String(";base64"))) {
        auto decoded =
            QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
    return QByteArray::fromPercentEncoding(data);
}

std::optional<QByteArray> ArtworkLoader::bytesFor(const QString &artUrl)
{
    if (artUrl.isEmpty())
        return std::nullopt;
    if (artUrl == m_url)
        return m_bytes;

    const QUrl url(artUrl);
    std::optional<QByteArray> bytes;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (QFileInfo(file).isFile() && file.size() <= maxBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else if (artUrl.startsWith(QLatin1String("data:"))) {
        if (artUrl.size() <= maxBytes * 2)
            bytes = decodeDataUri(artUrl);
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        download(url);
        return std::nullopt;
    }
    m_url = artUrl;
    m_bytes = bytes;
    return bytes;
}

void ArtworkLoader::download(const QUrl &url)
{
    const QString key = url.toString();
    if (m_downloading.contains(key))
        return;
    m_downloading.insert(key);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        m_downloading.remove(key);
        std::optional<QByteArray> bytes;
        if (reply->error() == QNetworkReply::NoError)
            bytes = reply->readAll();
        // A failed download is remembered as no cover, so it is not tried again and again.
        m_url = key;
        m_bytes = bytes;
        emit loaded();
    });
}
