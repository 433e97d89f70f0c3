// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <optional>

// Cover bytes for a player's art URL: a local file, a data: URI, or an http(s) download, each
// with a size cap (counted in bytes read, not what a file claims) and a timeout. The last cover
// is kept, so repeated records cost nothing; a local file is read again when its size or
// modification time changes.
class ArtworkLoader : public QObject
{
    Q_OBJECT

public:
    // Well under the reader's line limit once written as Base64 (4 bytes for every 3).
    // Files of this size or less are read; larger ones, or ones that are not regular files
    // (a FIFO, a device), give no cover.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;
    static constexpr int timeoutMs = 5000;

    // The bytes when they are at hand; for a download not yet done, starts it and returns
    // nothing (loaded() follows when it completes).
    std::optional<QByteArray> bytesFor(const QString &artUrl);

    // Decodes a data: URI; absent when it is not one, is malformed or holds more than maxBytes.
    static std::optional<QByteArray> decodeDataUri(const QString &uri);

signals:
    void loaded();

private:
    void download(const QUrl &url);

    // The URL, with a local file's size and modification time.
    QString m_key;
    std::optional<QByteArray> m_bytes;
    QSet<QString> m_downloading;
    QNetworkAccessManager *m_network = nullptr;
};
