// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUrl>

// Whether `url` names a file on this machine: the file scheme with an absolute path and no
// other host. Remote and relative URLs are never handed to the desktop as files.
inline bool isLocalFileUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("file") &&
           (url.host().isEmpty() || url.host() == QLatin1String("localhost")) &&
           url.path().startsWith(QLatin1Char('/'));
}
