// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/FenloMain.h"

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SettingsFile.h"
#include "app/StatusItem.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "common/ProgramEnvironment.h"
#include "platform/AppInstance.h"
#include "platform/LoginItem.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {

void refuse(const CommandLine &line)
{
    const QString text =
        line.error + QLatin1Char('\n') +
        QCoreApplication::translate("CommandLine", "Try “fenlo --help” for the options.") +
        QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

} // namespace

int fenloMain(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The options are answered before the display is reached, so that help, version and a
    // mistyped option work without one; Qt's own options are left for Qt.
    const CommandLine early = parseCommandLine(withoutQtOptions(arguments));
    if (early.action != CommandLine::Action::Run) {
        QCoreApplication app(argc, argv);
        installTranslations(app);
        if (early.action == CommandLine::Action::Fail) {
            // Read again now that the refusal can be said in the user's language.
            refuse(parseCommandLine(withoutQtOptions(arguments)));
            return 2;
        }
        const QString text =
            early.action == CommandLine::Action::ShowHelp ? helpText() : versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // The panel is small and mostly still: the software scene graph draws it for a fraction
    // of the memory and start-up time a GPU context costs.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Most frames change a few pixels (a step of the wave, a digit). Drawn as soon as they are
    // asked for rather than a frame interval later, and sent with the request instead of
    // through shared memory whose reading must be waited for (a round trip before each frame),
    // each costs one wake-up, not several.
    ProgramEnvironment::setForThisProgram("QT_QPA_UPDATE_IDLE_TIME", "0");
    ProgramEnvironment::setForThisProgram("QT_XCB_NO_MITSHM", "1");
    WindowSystem::choose();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("fenlo"));
    QGuiApplication::setOrganizationName(QStringLiteral("fenlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fenlo.Fenlo"));
    // An accessory process: closing a window never ends it; only "Quit Fenlo" does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installTranslations(app);

    // Qt has taken its own options out by now; what it left is what counts.
    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    if (line.action == CommandLine::Action::Fail) {
        refuse(line);
        return 2;
    }
    // One panel per session: a later start hands its request to the running Fenlo and ends.
    std::unique_ptr<AppInstance> instance = createSessionInstance();
    if (!instance->claimOrHandOver(line.replace, line.settings ? AppInstance::Request::ShowSettings
                                                               : AppInstance::Request::Activate))
        return 0;

    addProgramIconPath(QCoreApplication::applicationDirPath());
    quitOnTerminationSignals();

    // The INI file in its usual place, read by Fenlo's own bounded reader.
    QSettings store(SettingsFile::format(), QSettings::UserScope, QStringLiteral("fenlo"),
                    QStringLiteral("fenlo"));
    if (const auto notice = SettingsFile::setAsideIfTooLarge(store))
        std::fputs(notice->toLocal8Bit().constData(), stderr);
    writePendingAtExit();
    AppDelegate delegate(store);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QObject::connect(instance.get(), &AppInstance::settingsRequested, &delegate,
                     &AppDelegate::openSettings);
    QObject::connect(instance.get(), &AppInstance::activated, &delegate,
                     &AppDelegate::presentPanel);
    QObject::connect(instance.get(), &AppInstance::replaced, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    if (line.settings)
        QTimer::singleShot(0, &delegate, &AppDelegate::openSettings);
    app.exec();
    shutdownUnderWay();
    return 0;
}
