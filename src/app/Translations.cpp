#include "app/Translations.h"

#include "app/Lang.h"

#include <QCoreApplication>
#include <QTranslator>

bool installTranslations(QCoreApplication &app)
{
    if (!Lang::isSpanish())
        return false;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/fenlo_es.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
