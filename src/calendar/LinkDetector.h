// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Finds web links in free text the way people write them in invitations: with a scheme
// ("https://…", "http://…"), starting with "www.", or a bare host name followed by a path
// ("zoom.us/j/123"). One pass over the text; punctuation that closes a sentence or a bracket
// around the link is left out of it.
namespace LinkDetector {

// Text beyond this many characters is not searched; invitations are far shorter.
constexpr qsizetype scanLimit = 64 * 1024;

struct Link
{
    // Where the link starts in the text, and how many characters it takes there.
    qsizetype start = 0;
    qsizetype length = 0;
    // The link as written, "https://" put in front of one written without a scheme.
    QString url;
    // The host as written, without user, port or path.
    QString host;

    bool operator==(const Link &) const = default;
};

// The http and https links in `text`, in the order they appear.
QList<Link> find(QStringView text);

} // namespace LinkDetector
