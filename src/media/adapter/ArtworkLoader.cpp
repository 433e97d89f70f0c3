// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/adapter/ArtworkLoader.h"

#include "common/BoundedRead.h"

#include <QDateTime>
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
    std::optional<QByteArray> bytes;
    if (header.endsWith(QLatin1String(";base64"))) {
        auto decoded =
            QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            bytes = *decoded;
    } else {
        bytes = QByteArray::fromPercentEncoding(data);
    }
    if (bytes && bytes->size() > maxBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> ArtworkLoader::bytesFor(const QString &artUrl)
{
    if (artUrl.isEmpty())
        return std::nullopt;
    // A data: URI can run to megabytes; it is not parsed as a URL.
    const bool data = artUrl.startsWith(QLatin1String("data:"));
    const QUrl url = data ? QUrl() : QUrl(artUrl);
    // Players that write every track's cover into one file keep its name: the file's size and
    // time tell a new cover from the old one.
    QString key = artUrl;
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        key += QStringLiteral("\n%1\n%2")
                   .arg(file.size())
                   .arg(file.lastModified().toMSecsSinceEpoch());
    }
    if (key == m_key)
        return m_bytes;

    std::optional<QByteArray> bytes;
    if (url.isLocalFile()) {
        bytes = readBounded(url.toLocalFile(), maxBytes);
    } else if (data) {
        // Base64 takes 4 characters for every 3 bytes; percent-encoding takes up to 3 for 1.
        if (artUrl.size() <= maxBytes * 3)
            bytes = decodeDataUri(artUrl);
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        download(url);
        return std::nullopt;
    }
    m_key = key;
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
            bytes = reply->read(maxBytes + 1);
        if (bytes && bytes->size() > maxBytes)
            bytes.reset();
        // A failed download is remembered as no cover, so it is not tried again and again.
        m_key = key;
        m_bytes = bytes;
        emit loaded();
    });
}
