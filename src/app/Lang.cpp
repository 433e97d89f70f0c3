// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Lang.h"

#include <QLocale>

namespace Lang {

bool isSpanishFor(const QStringList &preferredLanguages)
{
    const QString first =
        preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    return first.toLower().startsWith(QLatin1String("es"));
}

bool isSpanish()
{
    // A function-local static is initialised exactly once, thread-safely.
    static const bool spanish = isSpanishFor(QLocale::system().uiLanguages());
    return spanish;
}

} // namespace Lang
