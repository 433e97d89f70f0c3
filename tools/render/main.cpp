// Renders the notch panel's states to PNG files without a display, so anyone can look at
// them: fenlo-render [output folder]. The language follows LANGUAGE, as in the app.
#include "app/AppSettings.h"
#include "app/Lang.h"
#include "app/Translations.h"
#include "media/MusicService.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/PlayerScripting.h"
#include "notch/NotchBodyItem.h"
#include "notch/NotchRootHost.h"
#include "notch/NotchState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(FenloPlugin)

namespace {

// A cover of our own: a warm gradient with a pale disc, so the tint has something to average.
QByteArray sampleCover()
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor(0xf2, 0x8c, 0x28));
    gradient.setColorAt(1, QColor(0xb0, 0x1e, 0x5a));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(300, 300), 160, 160);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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
    const auto scripting = createSystemPlayerScripting();
    const auto applications = createSystemApplications();
    const auto clock = createSystemClock();
    MusicService music({*scripting, *applications, *clock}, QString());
    state.setNotchSize({190, 32});

    QQuickWindow window;
    // A plain desktop colour behind the panel, so its transparent parts read as such.
    window.setColor(QColor(0x5b, 0x7f, 0xa6));
    window.resize(int(NotchState::fullWidth), int(32 + NotchState::bodyHeight));
    window.show();
    NotchRootHost host(window, {&state, &music, &settings, clock.get()});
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

    // The music tab with a track, its cover and tint.
    state.setTab(FenloTab::music);
    StreamUpdate track;
    track.title = QStringLiteral("Harbour Lights at the End of a Long Summer Evening");
    track.artist = QStringLiteral("The Quiet Boats");
    track.playing = true;
    track.artworkData = sampleCover();
    track.duration = 245.9;
    track.elapsed = 59.99;
    music.handle(track);
    shoot(QStringLiteral("open-music-playing"));
    state.setExpanded(false);
    shoot(QStringLiteral("collapsed-media"));

    // The hint of a running adapter with nothing playing.
    music.handle(StreamEmpty{});
    MusicService adapterMusic({*scripting, *applications, *clock}, QStringLiteral(FENLO_MEDIA_ADAPTER));
    adapterMusic.start();
    NotchState adapterState;
    adapterState.setNotchSize(state.notchSize());
    adapterState.setExpanded(true);
    QQuickWindow adapterWindow;
    adapterWindow.setColor(window.color());
    adapterWindow.resize(window.size());
    adapterWindow.show();
    NotchRootHost adapterHost(adapterWindow, {&adapterState, &adapterMusic, &settings, clock.get()});
    settle(350);
    adapterHost.body()->finishAnimation();
    settle(30);
    const QString adapterPath = out.filePath(QStringLiteral("open-music-adapter-") + language + ".png");
    if (!adapterMusic.usesSystemMedia() || !adapterWindow.grabWindow().save(adapterPath))
        ++failures;
    std::printf("%s\n", qPrintable(adapterPath));
    return failures == 0 ? 0 : 1;
}
