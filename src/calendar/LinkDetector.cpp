// SPDX-License-Identifier: GPL-3.0-or-later

#include "calendar/LinkDetector.h"

#include <algorithm>

namespace LinkDetector {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What ends a run of text that may hold one link.
bool isSeparator(QChar c)
{
    if (c.isSpace() || c.category() == QChar::Other_Control)
        return true;
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u'"':
    case u'`':
    case u'\u00ab': // «
    case u'\u00bb': // »
    case u'\u201c': // “
    case u'\u201d': // ”
        return true;
    default:
        return false;
    }
}

bool isSchemeChar(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.';
}

// Punctuation that closes the sentence or the bracket a link was written in.
bool isTrailing(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'\'':
    case u'*':
    case u')':
    case u']':
    case u'}':
    case u'\u2019': // ’
    case u'\u2026': // …
        return true;
    default:
        return false;
    }
}

bool isAuthorityEnd(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#' || c == u'\\';
}

bool isHostChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_';
}

// An empty port or one of digits only.
bool isPort(QStringView port)
{
    for (QChar c : port) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// A host that reads as a domain written by a person: dotted labels, the last of two letters
// or more.
bool isBareDomain(QStringView host)
{
    qsizetype labels = 0;
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.')
            continue;
        if (i == labelStart)
            return false;
        ++labels;
        labelStart = i + 1;
    }
    const QStringView last = host.mid(host.lastIndexOf(u'.') + 1);
    if (labels < 2 || last.size() < 2)
        return false;
    for (QChar c : last) {
        if (!c.isLetter())
            return false;
    }
    return true;
}

// The end of a link that starts at `start` and may run to `end`, without the punctuation
// after it. A closing bracket stays when the link opened it.
qsizetype trimmedEnd(QStringView text, qsizetype start, qsizetype end)
{
    qsizetype parens = 0;
    qsizetype brackets = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text[i];
        parens += c == u'(' ? 1 : c == u')' ? -1 : 0;
        brackets += c == u'[' ? 1 : c == u']' ? -1 : 0;
    }
    while (end > start && isTrailing(text[end - 1])) {
        const QChar c = text[end - 1];
        if (c == u')') {
            if (parens >= 0)
                break;
            ++parens;
        } else if (c == u']') {
            if (brackets >= 0)
                break;
            ++brackets;
        }
        --end;
    }
    return end;
}

// The link in one run of text without separators, if it holds one.
std::optional<Link> linkInRun(QStringView text, qsizetype begin, qsizetype end)
{
    qsizetype colon = -1;
    for (qsizetype i = begin; i + 2 < end; ++i) {
        if (text[i] == u':' && text[i + 1] == u'/' && text[i + 2] == u'/') {
            colon = i;
            break;
        }
    }

    qsizetype start = begin;
    qsizetype authority = begin;
    const bool schemed = colon >= 0;
    if (schemed) {
        start = colon;
        while (start > begin && isSchemeChar(text[start - 1]))
            --start;
        while (start < colon && !isAsciiLetter(text[start]))
            ++start;
        const QStringView scheme = text.mid(start, colon - start);
        if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 &&
            scheme.compare(u"https", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        authority = colon + 3;
    } else {
        while (start < end && !text[start].isLetterOrNumber())
            ++start;
        authority = start;
    }

    end = trimmedEnd(text, start, end);
    qsizetype authorityEnd = authority;
    while (authorityEnd < end && !isAuthorityEnd(text[authorityEnd]))
        ++authorityEnd;

    qsizetype hostStart = authority;
    for (qsizetype i = authority; i < authorityEnd; ++i) {
        if (text[i] == u'@') {
            // An address with a user is mail, unless a scheme says it is a web link.
            if (!schemed)
                return std::nullopt;
            hostStart = i + 1;
        }
    }

    qsizetype hostEnd = hostStart;
    QStringView host;
    if (hostStart < authorityEnd && text[hostStart] == u'[') {
        hostEnd = hostStart + 1;
        while (hostEnd < authorityEnd &&
               (isAsciiDigit(text[hostEnd]) || isAsciiLetter(text[hostEnd]) ||
                text[hostEnd] == u':' || text[hostEnd] == u'.'))
            ++hostEnd;
        if (hostEnd == authorityEnd || text[hostEnd] != u']')
            return std::nullopt;
        host = text.mid(hostStart + 1, hostEnd - hostStart - 1);
        ++hostEnd;
    } else {
        while (hostEnd < authorityEnd && isHostChar(text[hostEnd]))
            ++hostEnd;
        host = text.mid(hostStart, hostEnd - hostStart);
    }
    if (host.isEmpty())
        return std::nullopt;
    // Only a port may follow the host inside the authority.
    if (hostEnd < authorityEnd &&
        (text[hostEnd] != u':' || !isPort(text.mid(hostEnd + 1, authorityEnd - hostEnd - 1))))
        return std::nullopt;

    if (!schemed) {
        if (!isBareDomain(host))
            return std::nullopt;
        const bool www = host.startsWith(u"www.", Qt::CaseInsensitive);
        const bool path = authorityEnd < end && text[authorityEnd] == u'/';
        if (!www && !path)
            return std::nullopt;
    }

    Link link;
    link.start = start;
    link.length = end - start;
    const QStringView written = text.mid(start, end - start);
    link.url = schemed ? written.toString() : QStringLiteral("https://") + written.toString();
    link.host = host.toString();
    return link;
}

} // namespace

QList<Link> find(QStringView text)
{
    qsizetype size = std::min(text.size(), scanLimit);
    // Never half a surrogate pair.
    if (size < text.size() && size > 0 && text[size - 1].isHighSurrogate())
        --size;
    text = text.left(size);

    QList<Link> links;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        const qsizetype begin = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        if (i > begin) {
            if (std::optional<Link> link = linkInRun(text, begin, i))
                links.append(std::move(*link));
        }
    }
    return links;
}

} // namespace LinkDetector
