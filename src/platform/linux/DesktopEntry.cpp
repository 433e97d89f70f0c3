// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/DesktopEntry.h"

#include "common/BoundedRead.h"

namespace DesktopEntry {

namespace {

// The file format's escapes of string values; any other pair is left as it stands, as a
// list separator or an Exec quote escape still needs its backslash.
QString unescape(const QString &value)
{
    // Without a backslash there is nothing to replace, and the value is returned without building
    // a copy.
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has no partner to form a pair with, so it is kept as an
        // ordinary character.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        switch (value.at(i + 1).unicode()) {
        case 's':
            text.append(QLatin1Char(' '));
            break;
        case 'n':
            text.append(QLatin1Char('\n'));
            break;
        case 't':
            text.append(QLatin1Char('\t'));
            break;
        case 'r':
            text.append(QLatin1Char('\r'));
            break;
        case '\\':
            text.append(QLatin1Char('\\'));
            break;
        default:
            text.append(c);
            text.append(value.at(i + 1));
            break;
        }
        // Steps over the pair's second character so it is not read again. Two backslashes followed
        // by n thus give one backslash and an n, not a line break.
        ++i;
    }
    return text;
}

} // namespace

QHash<QString, QString> read(const QString &path)
{
    // A file that cannot be read gives the same empty result as one without the group, so callers
    // cannot tell the two apart.
    const auto bytes = readBounded(path, maxFileBytes);
    return bytes ? parse(*bytes) : QHash<QString, QString>();
}

QHash<QString, QString> parse(const QByteArray &bytes)
{
    QHash<QString, QString> entries;
    bool inEntry = false;
    // Whole lines only: a long value never spills into a line of its own.
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        // The last line may lack its line break; it then runs to the end of the bytes, and start
        // moves past the end, which stops the loop.
        if (end < 0)
            end = bytes.size();
        // Trimming also removes the carriage return of files with Windows line endings.
        const QString line = QString::fromUtf8(bytes.constData() + start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches collecting off, so a Name in an action's group
            // cannot replace the entry's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Needing equals above 0 skips lines without "=" (-1) and lines with an empty key (0).
        // Only the first "=" splits, so values may contain more of them. The value is trimmed
        // before it is unescaped, which lets a leading space written as \s survive. A repeated key
        // keeps its last value.
        if (inEntry && equals > 0)
            entries.insert(line.left(equals).trimmed(), unescape(line.mid(equals + 1).trimmed()));
    }
    return entries;
}

QString localized(const QHash<QString, QString> &entry, const QString &key,
                  const QStringList &languages)
{
    // Taken by value because it is rewritten below. All forms of one language are tried before the
    // next language, so a plain "es" text wins over a later language's exact match.
    for (QString language : languages) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        // Cuts off an encoding: "es_ES.UTF-8" becomes "es_ES".
        const QString bare = language.section(QLatin1Char('.'), 0, 0);
        const QString modifier = bare.section(QLatin1Char('@'), 1);
        const QStringList parts = bare.section(QLatin1Char('@'), 0, 0).split(QLatin1Char('_'));
        const QString &lang = parts.first();
        // A script between language and country ("zh_Hans_CN") is not part of the key.
        const QString country = parts.size() > 1 ? parts.last() : QString();
        // Ordered from most to least specific: "sr_RS@latin" tries sr_RS@latin, sr_RS, sr@latin
        // and then sr.
        QStringList candidates;
        if (!country.isEmpty() && !modifier.isEmpty())
            candidates.append(lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
        if (!country.isEmpty())
            candidates.append(lang + QLatin1Char('_') + country);
        if (!modifier.isEmpty())
            candidates.append(lang + QLatin1Char('@') + modifier);
        candidates.append(lang);
        for (const QString &candidate : std::as_const(candidates)) {
            const QString value =
                entry.value(key + QLatin1Char('[') + candidate + QLatin1Char(']'));
            // A missing key and an empty translation both read as empty and are passed over, so
            // the search goes on to a less specific form.
            if (!lang.isEmpty() && !value.isEmpty())
                return value;
        }
    }
    return entry.value(key);
}

// The reverse of unescape for the characters handled here. It goes through the value once, so the
// backslashes it adds are not themselves escaped again. Spaces are written as they stand, not as
// \s.
QString escape(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text.append(QLatin1String("\\\\"));
            break;
        case '\n':
            text.append(QLatin1String("\\n"));
            break;
        case '\t':
            text.append(QLatin1String("\\t"));
            break;
        case '\r':
            text.append(QLatin1String("\\r"));
            break;
        default:
            text.append(c);
        }
    }
    return text;
}

} // namespace DesktopEntry
