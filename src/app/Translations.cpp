// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Translations.h"

#include "app/Lang.h"

#include <QCoreApplication>
#include <QTranslator>

// Picks one of two catalogues bundled as resources by the process language, and leaves the
// translator to the application as its child.
bool installTranslations(QCoreApplication &app)
{
    // English needs its catalogue only for plural forms.
    const QString catalogue = Lang::isSpanish() ? QStringLiteral(":/i18n/fenlo_es.qm")
                                                : QStringLiteral(":/i18n/fenlo_en.qm");
    auto *translator = new QTranslator(&app);
    if (!translator->load(catalogue)) {
        // Otherwise the failed translator would linger until the application goes.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
