// Renders the notch panel's states to PNG files without a display, so anyone can look at
// them: fenlo-render [output folder]. The language follows LANGUAGE, as in the app.
#include "app/AppSettings.h"
#include "app/Lang.h"
#include "app/Translations.h"
#include "notch/NotchBodyItem.h"
#include "notch/NotchRootHost.h"
#include "notch/NotchState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(FenloPlugin)

namespace {

void settle(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    installTranslations(app);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots"));
    QDir().mkpath(out.path());
    const QString language = Lang::isSpanish() ? QStringLiteral("es") : QStringLiteral("en");

    QTemporaryDir config;
    QSettings store(config.filePath(QStringLiteral("fenlo.ini")), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    state.setNotchSize({190, 32});

    QQuickWindow window;
    // A plain desktop colour behind the panel, so its transparent parts read as such.
    window.setColor(QColor(0x5b, 0x7f, 0xa6));
    window.resize(int(NotchState::fullWidth), int(32 + NotchState::bodyHeight));
    window.show();
    NotchRootHost host(window, {&state, &settings});
    if (!host.root())
        return 1;

    int failures = 0;
    const auto shoot = [&](const QString &name) {
        settle(350); // let fades finish
        host.body()->finishAnimation();
        settle(30);
        const QImage picture = window.grabWindow();
        const QString path = out.filePath(name + QLatin1Char('-') + language + ".png");
        if (!picture.save(path))
            ++failures;
        std::printf("%s\n", qPrintable(path));
    };

    shoot(QStringLiteral("collapsed"));
    state.setExpanded(true);
    for (FenloTab tab : FenloTabs::allCases()) {
        state.setTab(tab);
        shoot(QStringLiteral("open-") + FenloTabs::rawValue(tab));
    }
    return failures == 0 ? 0 : 1;
}
