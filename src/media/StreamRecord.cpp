// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/StreamRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Turns the adapter's raw output into typed results. LineBuffer joins chunks into whole lines,
// parseStreamLine makes each a StreamUpdate, StreamEmpty or StreamInvalid, and decodeLenientBase64
// unpacks the cover inside a record. The parsing functions keep no state but a table built once;
// LineBuffer carries an unfinished line from one call to the next, so the chunks of one stream
// must reach the same buffer in order.
std::optional<QString> stringAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A finite JSON number; anything else is absent.
std::optional<double> numberAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// Each byte's six-bit value; -1 for bytes outside the alphabet, -2 for the padding '='.
const std::array<qint8, 256> &base64Values()
{
    // A function-local static is initialised once even when several threads come here together,
    // which lets the parser run on any of them.
    static const auto values = [] {
        std::array<qint8, 256> table;
        table.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[uchar(alphabet[i])] = qint8(i);
        table[uchar('=')] = -2;
        return table;
    }();
    return values;
}

} // namespace

// One pass with a table: covers run to a megabyte and more, and are decoded on every change.
std::optional<QByteArray> decodeLenientBase64(const QByteArray &text)
{
    const auto &values = base64Values();
    // Room for 3 bytes per 4 characters and one more group for the remainder. Skipped characters
    // and padding only make the result shorter, and the final resize cuts off what was not
    // written.
    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char *out = bytes.data();
    quint32 bits = 0;
    int pending = 0;
    int padding = 0;
    qsizetype symbols = 0;
    for (const char c : text) {
        const qint8 value = values[uchar(c)];
        if (value == -1)
            continue;
        // Padding counts as a symbol but skipped characters do not, so line breaks inside the text
        // leave the check for whole groups of four intact.
        ++symbols;
        if (value == -2) {
            ++padding;
            continue;
        }
        if (padding > 0)
            return std::nullopt; // padding may only close the text
        // Four values of six bits make 24 bits, or three bytes: "TWFu" is 19, 22, 5, 46 and comes
        // out as 77, 97, 110, which is "Man".
        bits = bits << 6 | quint32(value);
        if (++pending == 4) {
            *out++ = char(bits >> 16);
            *out++ = char(bits >> 8);
            *out++ = char(bits);
            bits = 0;
            pending = 0;
        }
    }
    if (symbols % 4 != 0 || padding > 2)
        return std::nullopt;
    // Two symbols hold 12 bits: one byte and 4 spare bits, so "TQ==" gives 1232 >> 4 = 77, "M".
    // Three hold 18 bits: two bytes and 2 spare, so "TWE=" gives "Ma".
    if (pending == 2 && padding == 2) {
        *out++ = char(bits >> 4);
    } else if (pending == 3 && padding == 1) {
        *out++ = char(bits >> 10);
        *out++ = char(bits >> 2);
    } else if (pending != 0 || padding != 0) {
        return std::nullopt;
    }
    bytes.resize(out - bytes.data());
    return bytes;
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
    // The title decides: a payload without one is a valid record of nothing playing, while a line
    // without a payload object is invalid.
    if (!title || title->isEmpty())
        return StreamEmpty{};

    StreamUpdate update;
    update.title = *title;
    update.artist = stringAt(payload, "artist").value_or(QString());
    update.playing = payload.value(QLatin1String("playing")).toBool(false);
    update.bundleID = stringAt(payload, "parentApplicationBundleIdentifier");
    // Used only when the parent's identifier is absent or not a string.
    if (!update.bundleID)
        update.bundleID = stringAt(payload, "bundleIdentifier");
    // A cover that does not decode is left absent; the rest of the record still counts.
    if (const auto artwork = stringAt(payload, "artworkData"))
        update.artworkData = decodeLenientBase64(artwork->toLatin1());
    // A negative length means nothing, nor does one of more than a day (what players send
    // for "endless"); a negative position is the start.
    update.duration = numberAt(payload, "duration");
    // The limits themselves are allowed: 86400 seconds stays, 86401 becomes an unknown length.
    if (update.duration && !(*update.duration >= 0 && *update.duration <= maxTrackLength))
        update.duration.reset();
    update.elapsed = numberAt(payload, "elapsedTime");
    if (update.elapsed)
        update.elapsed = std::max(0.0, *update.elapsed);
    // Absent in records of adapters that know no rate: those play at normal speed.
    update.playbackRate =
        std::clamp(numberAt(payload, "playbackRate").value_or(1.0), 0.0, maxPlaybackRate);
    return update;
}

QByteArrayList LineBuffer::append(const QByteArray &chunk)
{
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < chunk.size()) {
        const qsizetype feed = chunk.indexOf('\n', start);
        if (feed < 0) {
            // Keeps the tail for the next call: "ab\ncd" returns "ab" and holds "cd", then "e\n"
            // returns "cde".
            if (!m_discarding)
                m_data.append(chunk.constData() + start, chunk.size() - start);
            break;
        }
        // This line feed ends the oversized line. Nothing is returned for it, and the next line is
        // read normally.
        if (m_discarding)
            m_discarding = false;
        else
            lines.append(m_data + chunk.mid(start, feed - start));
        m_data.clear();
        start = feed + 1;
    }
    // Measured once the chunk is used up, so only the unfinished tail counts. The flag outlasts
    // this call and swallows later chunks up to the next line feed.
    if (m_data.size() > m_max) {
        m_data.clear();
        m_data.squeeze();
        m_discarding = true;
    }
    return lines;
}
