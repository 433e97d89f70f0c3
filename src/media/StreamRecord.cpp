#include "media/StreamRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QString> stringAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<double> numberAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/' || c == '=';
}

} // namespace

std::optional<QByteArray> decodeLenientBase64(const QByteArray &text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (isBase64Character(c))
            clean.append(c);
    }
    if (clean.size() % 4 != 0)
        return std::nullopt;
    // Padding may only close the text.
    const qsizetype firstPad = clean.indexOf('=');
    if (firstPad >= 0) {
        const qsizetype padding = clean.size() - firstPad;
        if (padding > 2 || clean.count('=') != padding)
            return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

StreamParseResult parseStreamLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return StreamInvalid{};
    const QJsonValue payloadValue = document.object().value(QLatin1String("payload"));
    if (!payloadValue.isObject())
        return StreamInvalid{};
    const QJsonObject payload = payloadValue.toObject();

    const auto title = stringAt(payload, "title");
    if (!title || title->isEmpty())
        return StreamEmpty{};

    StreamUpdate update;
    update.title = *title;
    update.artist = stringAt(payload, "artist").value_or(QString());
    update.playing = payload.value(QLatin1String("playing")).toBool(false);
    update.bundleID = stringAt(payload, "parentApplicationBundleIdentifier");
    if (!update.bundleID)
        update.bundleID = stringAt(payload, "bundleIdentifier");
    if (const auto artwork = stringAt(payload, "artworkData"))
        update.artworkData = decodeLenientBase64(artwork->toLatin1());
    update.duration = numberAt(payload, "duration");
    update.elapsed = numberAt(payload, "elapsedTime");
    return update;
}

QByteArrayList LineBuffer::append(const QByteArray &chunk)
{
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < chunk.size()) {
        const qsizetype feed = chunk.indexOf('\n', start);
        if (feed < 0) {
            if (!m_discarding)
                m_data.append(chunk.constData() + start, chunk.size() - start);
            break;
        }
        if (m_discarding)
            m_discarding = false;
        else
            lines.append(m_data + chunk.mid(start, feed - start));
        m_data.clear();
        start = feed + 1;
    }
    if (m_data.size() > m_max) {
        m_data.clear();
        m_data.squeeze();
        m_discarding = true;
    }
    return lines;
}
