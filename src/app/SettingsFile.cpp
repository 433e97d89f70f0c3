// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SettingsFile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <utility>

// The text follows Qt's INI reader and writer rule for rule (line cutting, quotes, escapes,
// "@Type(...)" values), so that files either side wrote read the same on the other.

namespace SettingsFile {

namespace {

using SettingsMap = QSettings::SettingsMap;

// Blanks before a line are passed over; the special characters end a run within one: line
// ends, quotes, comments, '=' and escapes.
constexpr quint8 Space = 1;
constexpr quint8 Special = 2;
constexpr std::array<quint8, 256> lineTraits = [] {
    std::array<quint8, 256> traits{};
    traits['\t'] = Space;
    traits[' '] = Space;
    traits['\n'] = Space | Special;
    traits['\r'] = Space | Special;
    traits['"'] = Special;
    traits[';'] = Special;
    traits['='] = Special;
    traits['\\'] = Special;
    return traits;
}();

struct Line
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // the first '=' outside quotes, from the start of the text
};

// The next line from `pos`. A quoted part goes on over line breaks, a backslash keeps the next
// character, and ';' outside quotes begins a comment; leading blanks and comment lines are
// passed over. False at the end of the text.
bool nextLine(QByteArrayView text, qsizetype &pos, Line &line)
{
    const qsizetype size = text.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && (lineTraits[quint8(text[start])] & Space))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char ch = text[i];
        ++i;
        if (!(lineTraits[quint8(ch)] & Special))
            continue;
        if (ch == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = text[i++];
                if (i < size &&
                    ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' opening the line: a comment
            while (i < size && text[i] != '\n' && text[i] != '\r')
                ++i;
            while (i < size && (lineTraits[quint8(text[i])] & Space))
                ++i;
            start = i;
        } else if (!inQuotes) { // ';' after something: the line ends before it
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// A key or section name: UTF-8 with '\' for '/' and %XX or %UXXXX for other characters.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    result.reserve(decoded.size());
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded[i];
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        qsizetype digits = 2;
        qsizetype first = i + 1;
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= size
                                ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                                : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

int octalDigit(char ch)
{
    return ch >= '0' && ch <= '7' ? ch - '0' : -1;
}

int hexDigit(char16_t ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

char simpleEscape(char code)
{
    switch (code) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return code;
    default:
        return 0;
    }
}

void chopBlanks(QString &text, qsizetype limit)
{
    qsizetype end = text.size();
    while (end > limit && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    text.truncate(end);
}

// A value after '=': one text, or a list when an unquoted ',' appears. Quotes keep blanks and
// commas; blanks around unquoted members go; C escapes, with \x and octal of any length.
struct Unescaped
{
    QString text;
    QStringList list;
    bool isList = false;
    bool tooLong = false; // a list of more than maxListMembers: left unread
};

Unescaped unescapedValue(QByteArrayView value)
{
    Unescaped out;
    const qsizetype size = value.size();
    // Every byte gives at most one UTF-16 unit.
    out.text.reserve(size);
    // One decoder for the whole value, as Qt's: a byte-order mark is dropped only before the
    // first text, and a character may go on across quotes and commas.
    QStringDecoder utf8(QStringDecoder::Utf8);
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype chopLimit = 0;
    const auto skipBlanks = [&] {
        while (i < size && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        chopLimit = out.text.size();
    };

    // An escape cut short by the end of the value keeps the blanks before it.
    const auto cutShort = [&] {
        if (out.isList)
            out.list.append(out.text);
        return out;
    };

    skipBlanks();
    while (i < size) {
        const char ch = value[i];
        if (ch == '\\') {
            if (++i >= size)
                return cutShort();
            const char code = value[i++];
            if (const char plain = simpleEscape(code)) {
                out.text += QLatin1Char(plain);
            } else if (code == 'x' || octalDigit(code) >= 0) {
                const bool hex = code == 'x';
                if (hex && (i >= size || hexDigit(uchar(value[i])) < 0)) {
                    // "\x" without digits stands for nothing.
                    chopLimit = out.text.size();
                    continue;
                }
                char16_t code16 = hex ? 0 : char16_t(octalDigit(code));
                while (i < size) {
                    const int digit = hex ? hexDigit(uchar(value[i])) : octalDigit(value[i]);
                    if (digit < 0)
                        break;
                    code16 = char16_t((code16 << (hex ? 4 : 3)) + digit);
                    ++i;
                }
                out.text += QChar(code16);
                if (i >= size)
                    return cutShort();
            } else if (code == '\n' || code == '\r') {
                // A line continued on the next one.
                if (i < size && (value[i] == '\n' || value[i] == '\r') && value[i] != code)
                    ++i;
            }
            // Any other escaped character stands for nothing.
            chopLimit = out.text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(out.text, chopLimit);
            out.isList = true;
            if (out.list.size() == maxListMembers - 1) {
                out.tooLong = true;
                return out;
            }
            out.list.append(out.text);
            out.text.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            qsizetype end = i + 1;
            while (end < size && value[end] != '\\' && value[end] != '"' && value[end] != ',')
                ++end;
            out.text += utf8(value.sliced(i, end - i));
            i = end;
        }
    }
    if (!quoted)
        chopBlanks(out.text, chopLimit);
    if (out.isList)
        out.list.append(out.text);
    return out;
}

// QDataStream's big-endian fields, as Qt 4.0 streams wrote them, read without trusting any
// length or count beyond the bytes that are there.
class StreamReader
{
public:
    explicit StreamReader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T> std::optional<T> number()
    {
        if (m_bytes.size() - m_pos < qsizetype(sizeof(T)))
            return std::nullopt;
        const T value = qFromBigEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }

    std::optional<QByteArrayView> bytes(quint32 count)
    {
        if (m_bytes.size() - m_pos < qsizetype(count))
            return std::nullopt;
        const QByteArrayView part = m_bytes.sliced(m_pos, count);
        m_pos += count;
        return part;
    }

    std::optional<QString> string()
    {
        const auto length = number<quint32>();
        if (!length)
            return std::nullopt;
        if (*length == 0xffffffff)
            return QString();
        if (*length % 2 != 0)
            return std::nullopt;
        const auto units = bytes(*length);
        if (!units)
            return std::nullopt;
        QString text(units->size() / 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k)
            text[k] = QChar(qFromBigEndian<quint16>(units->data() + 2 * k));
        return text;
    }

    std::optional<QByteArray> byteArray()
    {
        const auto length = number<quint32>();
        if (!length)
            return std::nullopt;
        if (*length == 0xffffffff)
            return QByteArray();
        const auto part = bytes(*length);
        return part ? std::optional(part->toByteArray()) : std::nullopt;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

bool isScalar(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

std::optional<QVariant> streamedScalar(StreamReader &stream, quint32 type)
{
    const auto wrap = [](const auto &value) {
        return value ? std::optional<QVariant>(QVariant(*value)) : std::nullopt;
    };
    switch (type) {
    case QMetaType::Bool: {
        const auto value = stream.number<qint8>();
        return value ? std::optional<QVariant>(QVariant(*value != 0)) : std::nullopt;
    }
    case QMetaType::Int:
        return wrap(stream.number<qint32>());
    case QMetaType::UInt:
        return wrap(stream.number<quint32>());
    case QMetaType::LongLong:
        return wrap(stream.number<qint64>());
    case QMetaType::ULongLong:
        return wrap(stream.number<quint64>());
    case QMetaType::Double: {
        const auto bits = stream.number<quint64>();
        return bits ? std::optional<QVariant>(QVariant(std::bit_cast<double>(*bits)))
                    : std::nullopt;
    }
    case QMetaType::QString:
        return wrap(stream.string());
    case QMetaType::QByteArray:
        return wrap(stream.byteArray());
    default:
        return std::nullopt;
    }
}

// A "@Variant(...)" value: one scalar, or a list whose members are scalars; anything else,
// a list within a list above all, is not Fenlo's and reads as absent. Bytes after the value
// (the closing parenthesis among them) are ignored, as Qt does.
std::optional<QVariant> streamedValue(QByteArrayView bytes)
{
    StreamReader stream(bytes);
    const auto type = stream.number<quint32>();
    if (!type)
        return std::nullopt;
    if (*type == QMetaType::QStringList) {
        const auto count = stream.number<quint32>();
        if (!count || *count > maxListMembers)
            return std::nullopt;
        QStringList list;
        for (quint32 k = 0; k < *count; ++k) {
            const auto member = stream.string();
            if (!member)
                return std::nullopt;
            list.append(*member);
        }
        return list;
    }
    if (*type == QMetaType::QVariantList) {
        const auto count = stream.number<quint32>();
        if (!count || *count > maxListMembers)
            return std::nullopt;
        // Every member takes bytes, so a count the text cannot hold fails before it is reached.
        QVariantList list;
        for (quint32 k = 0; k < *count; ++k) {
            const auto memberType = stream.number<quint32>();
            const auto member = memberType ? streamedScalar(stream, *memberType) : std::nullopt;
            if (!member)
                return std::nullopt;
            list.append(*member);
        }
        return list;
    }
    return streamedScalar(stream, *type);
}

// One text as a value: "@@" stands for a leading '@', and "@Type(...)" for typed values.
// Typed values Fenlo never stores read as absent.
std::optional<QVariant> textValue(const QString &text)
{
    if (!text.startsWith(u'@'))
        return QVariant(text);
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return QVariant(QStringView(text).sliced(8).chopped(1).toString());
        if (text.startsWith(QLatin1String("@Variant(")))
            return streamedValue(QStringView(text).sliced(9).toLatin1());
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
        for (const char *typed : {"@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (text.startsWith(QLatin1String(typed)))
                return std::nullopt;
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return QVariant(text.sliced(1));
    return QVariant(text);
}

bool isList(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

// A list's members: plain texts make a list of texts; once one is typed, a list of values,
// which may not hold another list.
std::optional<QVariant> listValue(const QStringList &members)
{
    const bool typed = std::any_of(members.begin(), members.end(), [](const QString &member) {
        return member.startsWith(u'@') && !member.startsWith(QLatin1String("@@"));
    });
    if (!typed) {
        const bool escaped = std::any_of(members.begin(), members.end(), [](const QString &member) {
            return member.startsWith(u'@');
        });
        if (!escaped)
            return members;
        QStringList texts = members;
        for (QString &text : texts) {
            if (text.startsWith(u'@'))
                text.remove(0, 1);
        }
        return texts;
    }
    QVariantList values;
    for (const QString &member : members) {
        const auto value = textValue(member);
        if (!value || isList(*value))
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

bool isFenloKey(const QString &key)
{
    return key.startsWith(QLatin1String(keyPrefix)) && !key.contains(u'/');
}

void appendHex(QByteArray &out, char16_t ch)
{
    out += "\\x";
    out += QByteArray::number(uint(ch), 16);
}

// A text as Qt writes one: C escapes for control characters, quotes and backslashes, a
// digit after a numeric escape escaped too, UTF-8 for the rest (Latin-1 escapes in byte
// arrays and streamed values), and quotes around it when it holds ',', ';' or '=' or begins
// or ends with a blank. A byte-order mark is escaped as well, which Qt does not do: its reader
// drops one that comes first.
void appendEscaped(QByteArray &out, const QString &text)
{
    const bool utf8 = !(text.startsWith(QLatin1String("@ByteArray(")) ||
                        text.startsWith(QLatin1String("@Variant(")) ||
                        text.startsWith(QLatin1String("@DateTime(")));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    qsizetype run = 0; // characters [run, k) wait to be written as UTF-8
    const auto flush = [&](qsizetype k) {
        if (k > run)
            out += QStringView(text).sliced(run, k - run).toUtf8();
    };
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t ch = text[k].unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // After a numeric escape a hex digit would be read as part of it.
        escapeHexDigit = escapeHexDigit && hexDigit(ch) >= 0;
        const bool plain = !escapeHexDigit && ch > 0x1f && ch != '"' && ch != '\\' &&
                           ch != 0xfeff && (utf8 || ch < 0x7f);
        if (plain) {
            if (!utf8)
                out += char(ch);
            continue;
        }
        if (utf8)
            flush(k);
        run = k + 1;
        if (escapeHexDigit) {
            appendHex(out, ch);
            continue;
        }
        switch (ch) {
        case 0:
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            appendHex(out, ch);
            escapeHexDigit = true;
            break;
        }
    }
    if (utf8)
        flush(text.size());
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendKey(QByteArray &out, const QString &key)
{
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xff) {
            out += '%';
            out += QByteArray::number(uint(ch), 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U";
            out += QByteArray::number(uint(ch), 16).toUpper().rightJustified(4, '0');
        }
    }
}

// One value as the text Qt's INI writer makes of it; absent for what Fenlo does not store.
std::optional<QString> scalarText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QLatin1String("@ByteArray(") + QLatin1String(value.toByteArray()) + u')';
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        if (text.contains(QChar(0)))
            return QLatin1String("@String(") + text + u')';
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> valueText(const QVariant &value)
{
    QByteArray out;
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList ||
        (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList members = value.toList();
        if (members.isEmpty())
            return QByteArray("@Invalid()");
        for (qsizetype k = 0; k < members.size(); ++k) {
            const auto text = scalarText(members[k]);
            if (!text)
                return std::nullopt;
            if (k > 0)
                out += ", ";
            appendEscaped(out, *text);
        }
        return out;
    }
    if (type == QMetaType::QVariantList) {
        // A list of one is streamed whole, as Qt does, so that it reads back as a list.
        const QVariant member = value.toList().first();
        if (!isScalar(member.metaType().id()))
            return std::nullopt;
        QByteArray streamed;
        {
            QDataStream stream(&streamed, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        appendEscaped(out, QLatin1String("@Variant(") + QLatin1String(streamed) + u')');
        return out;
    }
    const auto text = scalarText(value);
    if (!text)
        return std::nullopt;
    appendEscaped(out, *text);
    return out;
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), &read, &write, Qt::CaseSensitive);
    return registered;
}

SettingsMap parse(QByteArrayView text)
{
    SettingsMap map;
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    bool inGeneral = true;
    qsizetype pos = 0;
    Line line;
    while (nextLine(text, pos, line)) {
        const QByteArrayView content = text.sliced(line.start, line.length);
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0)
                close = content.size();
            const QByteArrayView section = content.first(close).sliced(1).trimmed();
            inGeneral = QByteArray(section.data(), section.size()).toLower() == "general";
            continue;
        }
        if (!inGeneral || line.equals < 0)
            continue;
        const qsizetype equals = line.equals - line.start;
        const QString key = unescapedKey(content.first(equals).trimmed());
        if (!isFenloKey(key))
            continue;
        const Unescaped value = unescapedValue(content.sliced(equals + 1));
        const auto read = value.tooLong  ? std::nullopt
                          : value.isList ? listValue(value.list)
                                         : textValue(value.text);
        if (read)
            map.insert(key, *read);
        else
            map.remove(key);
    }
    return map;
}

QByteArray serialize(const SettingsMap &map)
{
    QByteArray out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isFenloKey(it.key()))
            continue;
        const auto text = valueText(it.value());
        if (!text)
            continue;
        if (out.isEmpty())
            out += "[General]\n";
        appendKey(out, it.key());
        out += '=';
        out += *text;
        out += '\n';
    }
    return out;
}

bool read(QIODevice &device, SettingsMap &map)
{
    map.clear();
    if (device.size() > maxBytes)
        return true;
    // Counted as it comes: a device's size is only a claim.
    QByteArray text;
    char chunk[65536];
    for (;;) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        if (text.size() + got > maxBytes)
            return true;
        text.append(chunk, got);
    }
    map = parse(text);
    return true;
}

bool write(QIODevice &device, const SettingsMap &map)
{
    const QByteArray text = serialize(map);
    const bool tooLong = std::any_of(map.begin(), map.end(), [](const QVariant &value) {
        switch (value.metaType().id()) {
        case QMetaType::QStringList:
            return value.toStringList().size() > maxListMembers;
        case QMetaType::QVariantList:
            return value.toList().size() > maxListMembers;
        default:
            return false;
        }
    });
    if (text.size() > maxBytes || tooLong) {
        static bool said = false;
        if (!std::exchange(said, true)) {
            const QString notice =
                QCoreApplication::translate("SettingsFile",
                                            "fenlo: the settings would take more than %1 MiB, or "
                                            "a list of more than %2 items, and are not saved; "
                                            "the file keeps what was saved last.")
                    .arg(QString::number(maxBytes >> 20), QString::number(maxListMembers)) +
                u'\n';
            std::fputs(notice.toLocal8Bit().constData(), stderr);
        }
        return false;
    }
    return device.write(text) == text.size();
}

std::optional<QString> setAsideIfTooLarge(QSettings &store)
{
    const QString path = store.fileName();
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= maxBytes)
        return std::nullopt;
    const QString backup = path + QStringLiteral(".damaged");
    const QString limit = QString::number(maxBytes >> 20);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) !=
        0) {
        return QCoreApplication::translate("SettingsFile",
                                           "fenlo: the settings file %1 is larger than %2 MiB "
                                           "and is not read; Fenlo starts with its default "
                                           "settings.")
                   .arg(path, limit) +
               u'\n';
    }
    return QCoreApplication::translate("SettingsFile",
                                       "fenlo: the settings file %1 is larger than %2 MiB; it is "
                                       "kept as %3 and Fenlo starts with its default settings.")
               .arg(path, limit, backup) +
           u'\n';
}

} // namespace SettingsFile
