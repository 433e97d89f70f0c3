// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the notch panel's states and the settings window to PNG files without a display, so
// anyone can look at them: fenlo-render [--title TEXT] [--artist TEXT] [--player TEXT] [output
// folder]. The options replace the pretend track's texts, to see how any tags would look. The
// language follows LANGUAGE, as in the app.
#include "app/AppSettings.h"
#include "app/Lang.h"
#include "app/SettingsWindowController.h"
#include "app/Translations.h"
#include "calendar/CalendarService.h"
#include "calendar/CalendarViewModel.h"
#include "indicators/BatteryService.h"
#include "indicators/HUDService.h"
#include "indicators/WaveformItem.h"
#include "media/MusicService.h"
#include "monitor/ResourceMonitor.h"
#include "notch/ExpandedViewModel.h"
#include "notch/NotchBodyItem.h"
#include "notch/NotchRootHost.h"
#include "notch/NotchState.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"
#include "shelf/ClipboardService.h"
#include "shelf/CountdownTimer.h"
#include "shelf/FileTray.h"
#include "shelf/QuickNote.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(FenloPlugin)

namespace {

// Stand-ins for the system, set by the script below.
struct ScriptedAudio : AudioOutput
{
    VolumeReading reading{0.5f, false};
    std::optional<quint32> defaultDevice() override { return 1; }
    std::optional<VolumeReading> read() override { return reading; }
    bool listenForDefaultDevice() override { return false; }
    bool listenToDevice(quint32) override { return false; }
};

struct ScriptedBrightness : Brightness
{
    float level = 0.5f;
    std::optional<float> read() const override { return level; }
    bool watch() override { return false; }
};

struct ScriptedPower : PowerSources
{
    bool plugged = false;
    std::optional<QList<QVariantMap>> descriptions() const override
    {
        return QList<QVariantMap>{{{"Type", "InternalBattery"},
                                   {"Current Capacity", 85},
                                   {"Max Capacity", 100},
                                   {"Is Charging", plugged},
                                   {"Power Source State", plugged ? "AC Power" : "Battery Power"}}};
    }
    bool watch() override { return false; }
};

// The desktop knows one application, the pretend track's player.
struct OneApplication : Applications
{
    QString name;
    std::optional<QString> displayName(const QString &) const override
    {
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
};

// A clipboard that only holds what the script copies.
struct ScriptedPasteboard : Pasteboard
{
    qint64 count = 0;
    QString content;
    qint64 changeCount() override { return count; }
    QStringList types() const override { return {QStringLiteral("UTF8_STRING")}; }
    QByteArray markerValue(const QString &) const override { return {}; }
    std::optional<QString> text() const override { return content; }
    void writeText(const QString &text) override
    {
        content = text;
        ++count;
    }
};

// Pictures make no sound.
struct Silence : SystemSound
{
    void play(const QString &) override {}
};

// A busy afternoon's processes: two applications, a compiler and the desktop's own.
struct ScriptedProcesses : ProcessLister
{
    std::optional<ProcessListing> list() override
    {
        ProcessListing listing;
        listing.text = "4711 87.5 1843200 firefox-bin\n"
                       "5120 64.2 524288 cc1plus\n"
                       "2210 12.0 389120 gnome-text-editor\n"
                       "1302 4.4 262144 Xorg\n"
                       "1840 2.1 153600 pipewire-pulse\n"
                       "1 0.0 12288 systemd\n"
                       "2 0.0 0 kthreadd\n"
                       "3333 0.3 98304 A process whose name is far too long for its row\n"
                       "777 0.0 2048 sleeper\n";
        listing.processors = 4;
        listing.machineLoad = 43;
        return listing;
    }
};

struct ScriptedMemory : MemoryCounters
{
    std::optional<double> usedGB() const override { return 11.3; }
    double totalGB() const override { return 16; }
};

struct ScriptedWorkspace : Workspace
{
    void open(const QUrl &) override {}
    void reveal(const QUrl &) override {}
    void openLink(const QUrl &) override {}
    QHash<qint32, RunningApplication> runningApplications() override
    {
        return {{4711, {QStringLiteral("Firefox"), QStringLiteral("web-browser"), true}},
                {2210,
                 {QStringLiteral("Text Editor"), QStringLiteral("accessories-text-editor"), true}}};
    }
};

struct SteadyMotion : ReducedMotion
{
    bool reduceMotion() const override { return false; }
};

// Calendars that hold what the script puts in them, read or not as it says.
struct ScriptedCalendars : CalendarStore
{
    StoreAnswer answer;
    void query(const QDateTime &, const QDateTime &, std::function<void(StoreAnswer)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done), answer = answer] { done(answer); });
    }
};

// A clock the script moves on, past the calendar's minute between loads.
struct SteppedClock : Clock
{
    double t = 0;
    double now() const override { return t; }
};

// The pictures show this moment whenever they are drawn, so that drawing them again changes
// nothing that has not changed: a Wednesday morning.
const QDateTime shownNow(QDate(2026, 3, 4), QTime(10, 0));

// The date and the calendar's times as of shownNow.
void showTheFixedMoment(NotchRootHost &host)
{
    host.expandedModel().setCalendar([] { return shownNow.date(); }, QLocale());
    if (CalendarViewModel *calendar = host.calendarModel())
        calendar->setCalendar([] { return shownNow; }, QLocale());
}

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

// Every shared object the views read, on scripted ports.
struct Scene
{
    explicit Scene(const QString &adapter = {})
        : store(config.filePath(QStringLiteral("fenlo.ini")), QSettings::IniFormat), tray(store),
          settings(store), music({*scripting, applications, *clock}, adapter),
          battery(power, *timers), hud(audio, brightness, *timers), clipboard(pasteboard),
          countdown(*timers, *clock, silence), note(store, *timers),
          monitor({processes, memory, &workspace}), calendar(calendars, calendarClock)
    {
        state.setNotchSize({190, 32});
    }

    SharedObjects objects()
    {
        SharedObjects objects{&state,      &music,  &battery,   &settings, &hud, &clipboard,
                              clock.get(), &motion, &countdown, &note,     &tray};
        objects.monitor = &monitor;
        objects.calendar = &calendar;
        return objects;
    }

    QTemporaryDir config;
    QSettings store;
    NotchState state;
    FileTray tray;
    AppSettings settings;
    std::unique_ptr<PlayerScripting> scripting = createSystemPlayerScripting();
    OneApplication applications;
    // Still: elapsed times and the countdown read the same in every picture.
    std::unique_ptr<Clock> clock = std::make_unique<SteppedClock>();
    std::unique_ptr<TimerSource> timers = createSystemTimers();
    ScriptedAudio audio;
    ScriptedBrightness brightness;
    ScriptedPower power;
    SteadyMotion motion;
    ScriptedPasteboard pasteboard;
    MusicService music;
    BatteryService battery;
    HUDService hud;
    ClipboardService clipboard;
    Silence silence;
    CountdownTimer countdown;
    QuickNote note;
    ScriptedProcesses processes;
    ScriptedMemory memory;
    ScriptedWorkspace workspace;
    ResourceMonitor monitor;
    ScriptedCalendars calendars;
    SteppedClock calendarClock;
    CalendarService calendar;
};

QList<const WaveformItem *> wavesIn(const QQuickItem *item)
{
    QList<const WaveformItem *> waves;
    if (const auto *wave = qobject_cast<const WaveformItem *>(item))
        waves.append(wave);
    for (const QQuickItem *child : item->childItems())
        waves += wavesIn(child);
    return waves;
}

class Camera
{
public:
    Camera(const QDir &out, const QString &language) : m_out(out), m_language(language) {}

    bool shoot(QQuickWindow &window, NotchRootHost &host, const QString &name)
    {
        settle(350); // let fades finish
        host.body()->finishAnimation();
        settle(30);
        // A wave that plays is caught with its middle bar lit; nothing runs during the grab.
        for (const WaveformItem *wave : wavesIn(window.contentItem())) {
            QDeadlineTimer deadline(2000);
            while (wave->isStepping() && wave->lit() != WaveformItem::barCount / 2 &&
                   !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const QString path = m_out.filePath(name + QLatin1Char('-') + m_language + ".png");
        std::printf("%s\n", qPrintable(path));
        return window.grabWindow().save(path);
    }

private:
    QDir m_out;
    QString m_language;
};

void prepare(QQuickWindow &window)
{
    // A plain desktop colour behind the panel, so its transparent parts read as such.
    window.setColor(QColor(0x5b, 0x7f, 0xa6));
    window.resize(int(NotchState::fullWidth), int(32 + NotchState::bodyHeight));
    window.show();
}

// The pretend track: the options given, else a sample.
struct TrackTexts
{
    QString title = QStringLiteral("Harbour Lights at the End of a Long Summer Evening");
    QString artist = QStringLiteral("The Quiet Boats");
    QString player;
    QString folder = QStringLiteral("shots");
};

std::optional<TrackTexts> readArguments(const QStringList &arguments)
{
    TrackTexts texts;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString *option = argument == QLatin1String("--title")    ? &texts.title
                          : argument == QLatin1String("--artist") ? &texts.artist
                          : argument == QLatin1String("--player") ? &texts.player
                                                                  : nullptr;
        if (option) {
            if (++i == arguments.size())
                return std::nullopt;
            *option = arguments[i];
        } else if (argument.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            texts.folder = argument;
        }
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    installTranslations(app);
    const auto texts = readArguments(app.arguments());
    if (!texts) {
        std::fprintf(stderr, "usage: fenlo-render [--title TEXT] [--artist TEXT] [--player TEXT] "
                             "[output folder]\n");
        return 2;
    }
    const QDir out(texts->folder);
    QDir().mkpath(out.path());
    Camera camera(out, Lang::isSpanish() ? QStringLiteral("es") : QStringLiteral("en"));

    Scene scene;
    scene.applications.name = texts->player;
    scene.battery.start();
    scene.hud.start();
    scene.hud.poll(true, true); // the first readings only set the references
    QQuickWindow window;
    prepare(window);
    NotchRootHost host(window, scene.objects());
    showTheFixedMoment(host);
    if (!host.root())
        return 1;

    int failures = 0;
    const auto shoot = [&](const QString &name) {
        if (!camera.shoot(window, host, name))
            ++failures;
    };

    shoot(QStringLiteral("collapsed"));
    scene.state.setExpanded(true);
    for (FenloTab tab : FenloTabs::allCases()) {
        scene.state.setTab(tab);
        shoot(QStringLiteral("open-") + FenloTabs::rawValue(tab));
    }

    // The clipboard tab with a few copies, the newest too long for its row.
    for (const QString &text :
         {QStringLiteral("https://example.org/harbour-lights"), QStringLiteral("  Quiet Boats\n"),
          QStringLiteral("The harbour lights came on one by one along the quay while the last "
                         "boats turned home, and nobody on the pier wanted the evening to end")}) {
        scene.pasteboard.writeText(text); // as another application would
        scene.clipboard.poll();
    }
    scene.state.setTab(FenloTab::clipboard);
    shoot(QStringLiteral("open-clipboard-history"));
    // The files tab holding a folder, a picture and a text.
    const QDir files(scene.config.path());
    files.mkdir(QStringLiteral("Holiday photos"));
    for (const char *name : {"harbour.png", "notes for the long summer evening.txt"}) {
        QFile file(files.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
    }
    for (const char *name :
         {"Holiday photos", "harbour.png", "notes for the long summer evening.txt"})
        scene.tray.add(QUrl::fromLocalFile(files.filePath(QLatin1String(name))));
    scene.state.setTab(FenloTab::files);
    shoot(QStringLiteral("open-files-shelf"));
    scene.tray.empty();

    // The monitor tab sorted by memory (it was shown by CPU above).
    scene.state.setTab(FenloTab::monitor);
    scene.monitor.setSort(ProcessSort::memory);
    shoot(QStringLiteral("open-monitor-memory"));
    scene.monitor.setSort(ProcessSort::cpu);

    // The calendar tab with four events, one all day and one with a meeting to join; then
    // with no calendar that could be read.
    const QDateTime now = shownNow;
    const QDate today = now.date();
    const auto event = [](const char *id, const char *title, QDateTime start, bool allDay,
                          const char *location) {
        StoreEvent made;
        made.identifier = QLatin1String(id);
        made.title = QString::fromUtf8(title);
        made.start = std::move(start);
        made.isAllDay = allDay;
        made.location = QString::fromUtf8(location);
        return made;
    };
    scene.calendars.answer = {
        true,
        {
            event("offsite", "Harbour office open day", today.startOfDay(), true, ""),
            event("review", "Design review of the long summer evening campaign",
                  now.addSecs(45 * 60), false, "https://us02web.zoom.us/j/81234567890?pwd=Qb7x"),
            event("lunch", "Lunch with Ana", now.addSecs(3 * 3600), false, "Quayside Café"),
            event("dentist", "Dentist", QDateTime(today.addDays(1), QTime(9, 5)), false, ""),
        },
    };
    scene.state.setTab(FenloTab::calendar);
    scene.calendar.load();
    shoot(QStringLiteral("open-calendar-events"));
    scene.calendars.answer = {};
    scene.calendarClock.t += CalendarService::throttleSeconds + 1;
    scene.calendar.load();
    shoot(QStringLiteral("open-calendar-denied"));

    // The notes tab with a note, and the countdown running, shown in the top strip too.
    scene.state.setTab(FenloTab::notes);
    scene.note.setText(QStringLiteral("Call the harbour office before noon\n- ask about the "
                                      "mooring fee\n- bring the spare key"));
    scene.countdown.setRemaining(12 * 60 + 34);
    scene.countdown.startTicking();
    shoot(QStringLiteral("open-notes-running"));
    scene.countdown.pause();

    // The music tab with a track, its cover and tint; then its collapsed indicator.
    scene.state.setTab(FenloTab::music);
    StreamUpdate track;
    track.title = texts->title;
    track.artist = texts->artist;
    track.bundleID = QStringLiteral("org.example.Player");
    track.playing = true;
    track.duration = 245.9;
    track.elapsed = 59.99;
    // Without a cover or a duration first: the placeholder and no progress row.
    StreamUpdate bare = track;
    bare.duration.reset();
    bare.elapsed.reset();
    scene.music.handle(bare);
    shoot(QStringLiteral("open-music-no-cover"));
    track.artworkData = sampleCover();
    scene.music.handle(track);
    shoot(QStringLiteral("open-music-playing"));
    scene.state.setExpanded(false);
    shoot(QStringLiteral("collapsed-media"));

    // The indicators, each raised the way the system would raise it.
    scene.audio.reading = {0.75f, false};
    scene.hud.poll(true, true);
    shoot(QStringLiteral("collapsed-volume"));
    scene.audio.reading = {0.75f, true};
    scene.hud.poll(true, true);
    shoot(QStringLiteral("collapsed-muted"));
    scene.brightness.level = 0.8f;
    scene.hud.poll(true, true);
    shoot(QStringLiteral("collapsed-brightness"));
    settle(1600); // the brightness indication runs out
    scene.power.plugged = true;
    scene.battery.refresh();
    shoot(QStringLiteral("collapsed-charging"));
    scene.state.setExpanded(true);
    shoot(QStringLiteral("open-music-charging"));

    // The hint of a running adapter with nothing playing.
    Scene adapterScene{QStringLiteral(FENLO_MEDIA_ADAPTER)};
    adapterScene.music.start();
    adapterScene.state.setExpanded(true);
    QQuickWindow adapterWindow;
    prepare(adapterWindow);
    NotchRootHost adapterHost(adapterWindow, adapterScene.objects());
    showTheFixedMoment(adapterHost);
    if (!adapterScene.music.usesSystemMedia() ||
        !camera.shoot(adapterWindow, adapterHost, QStringLiteral("open-music-adapter")))
        ++failures;

    // The settings window as "Settings…" opens it, on a desktop where Fenlo does not open at
    // login yet.
    struct NoLoginItem : LoginItem
    {
        bool isRegistered() const override { return false; }
        void setRegistered(bool) override {}
    } loginItem;
    SettingsWindowController settingsWindow(loginItem);
    settingsWindow.show(scene.settings);
    settle(100);
    if (!settingsWindow.window() ||
        !settingsWindow.window()->grabWindow().save(
            out.filePath(QStringLiteral("settings-") + (Lang::isSpanish() ? "es" : "en") + ".png")))
        ++failures;
    return failures == 0 ? 0 : 1;
}
