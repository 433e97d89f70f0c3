#include "app/FenloMain.h"

#include "app/AppDelegate.h"
#include "app/StatusItem.h"
#include "app/Translations.h"
#include "platform/LoginItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A logout or `kill` sends SIGTERM: quit through the event loop so the usual shutdown runs.
void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        // Keys typed just before the signal still count: take in what the display server
        // has sent so far, then quit.
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int fenloMain(int argc, char **argv)
{
    // The panel is small and mostly still: the software scene graph draws it for a fraction
    // of the memory and start-up time a GPU context costs.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fenlo"));
    QApplication::setOrganizationName(QStringLiteral("fenlo"));
    QApplication::setDesktopFileName(QStringLiteral("fenlo"));
    // An accessory process: closing a window never ends it; only "Quit Fenlo" does.
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations(app);
    addProgramIconPath(QCoreApplication::applicationDirPath());
    quitOnTerminationSignals(app);

    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("fenlo"),
                    QStringLiteral("fenlo"));
    AppDelegate delegate(store);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    return 0;
}
