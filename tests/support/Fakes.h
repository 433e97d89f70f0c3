// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"
#include "ui/MenuModel.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Implements the platform's ports in memory, so that a test decides what the desktop reports and
// reads back what was asked of it. Public fields hold the answers, requests are counted or kept in
// lists, and helpers such as set, notify and change emit the signals a real desktop would send.
// Time stands still too: repeating timers, one-shots and calendar answers wait for a call from the
// test. FakePlatform creates the ports and passes ownership on through take, keeping raw pointers
// to steer them by.
struct FakePointer : PointerPort
{
    QPointF at;
    bool down = false;
    PointerReading read() const override { return {at, down}; }
    void watch(const QRectF &area, bool buttonsEverywhere) override
    {
        // Repeated calls are all kept, in order, so a test can see an area being watched again as
        // well as which one came last.
        watched.append({area, buttonsEverywhere});
    }
    QList<std::pair<QRectF, bool>> watched;

    // Whether it tells of the pointer's arrival, and the heartbeat's wake while it waits.
    bool wakes = false;
    // At most one wake waits here; a later request replaces it, and it is empty when nothing
    // waits.
    std::function<void()> arrived;
    bool wakeOnArrival(std::function<void()> wake) override
    {
        // With wakes off the callback is dropped and false returned, which tells the caller that
        // no arrival will be announced.
        if (wakes)
            arrived = std::move(wake);
        return wakes;
    }
    void cancelWake() override { arrived = nullptr; }
    // The pointer arrives at `to`.
    void arrive(QPointF to)
    {
        // Set before the wake runs, so a callback that calls read() finds the pointer at its new
        // place.
        at = to;
        // The exchange empties arrived before the call. One arrival therefore wakes once, and a
        // callback that asks for the next wake does not have its new request wiped.
        if (const auto wake = std::exchange(arrived, nullptr))
            wake();
    }
};

struct FakeTopBar : TopBar
{
    bool canMoveClock() const override { return true; }
    // Only records the request; the same value twice in a row gives two entries.
    void setClockAside(bool aside) override { asides.append(aside); }
    QList<bool> asides;
};

// A desktop whose active window the test puts into and out of full screen, on a screen the
// test names (empty: every screen).
struct FakeFullScreen : FullScreenPort
{
    bool tells = true;
    bool fullScreen = false;
    QRectF onScreen;
    bool canTell() const override { return tells; }
    bool activeWindowFullScreen(const QRectF &screen) const override
    {
        // A default onScreen has no size, so it matches whatever screen is asked about. With
        // onScreen at 0,0 1920x1080, a question about the screen at 1920,0 is answered false.
        return tells && fullScreen && (onScreen.isEmpty() || onScreen == screen);
    }
    // Both fields are written before the signal, so a listener that asks back gets the new state.
    // Calling it without a screen also clears the one named earlier, and the signal goes out even
    // if nothing differs.
    void set(bool on, QRectF screen = {})
    {
        fullScreen = on;
        onScreen = screen;
        emit changed();
    }
};

struct FakeScreens : ScreensPort
{
    QList<ScreenInfo> list;
    int main = 0;
    QList<ScreenInfo> screens() const override { return list; }
    // The index is not checked against the list: a test that shortens the list must adjust main
    // itself. Only the empty list is handled, with -1.
    int mainScreenIndex() const override { return list.isEmpty() ? -1 : main; }
    // Carries no data, so list and main have to be edited before the call.
    void change() { emit changed(); }
};

struct FakeDisplaySleep : DisplaySleepPort
{
    void sleep() { emit screensDidSleep(); }
    void wake() { emit screensDidWake(); }
};

struct FakeHaptics : HapticsPort
{
    bool present = true;
    int taps = 0;
    bool available() const override { return present; }
    // Counts even while present is false, which lets a test catch a tap asked for without haptics.
    void performAlignment() override { ++taps; }
};

// Timers that fire only when the test says so: the test is the clock.
struct FakeTimers : TimerSource
{
    // Lives in the owner's alive list exactly as long as the object itself, so dropping the
    // returned pointer is what stops a timer. The owner is held by reference and must outlive its
    // timers.
    struct Timer : RepeatingTimer
    {
        Timer(FakeTimers &owner, std::function<void()> fire) : owner(owner), fire(std::move(fire))
        {
            owner.alive.push_back(this);
        }
        ~Timer() override { std::erase(owner.alive, this); }
        FakeTimers &owner;
        std::function<void()> fire;
    };

    std::unique_ptr<RepeatingTimer> startRepeating(double interval, double tolerance,
                                                   std::function<void()> fire) override
    {
        // Counts starts, not live timers; it does not go down when one is destroyed. The interval
        // and tolerance are kept for inspection and have no effect on when fire() runs.
        ++created;
        lastInterval = interval;
        lastTolerance = tolerance;
        return std::make_unique<Timer>(*this, std::move(fire));
    }
    // Fires every live timer once.
    void fire()
    {
        // Works on a copy, since a callback that starts a timer appends to alive and could
        // invalidate the loop. Such a new timer first fires on the next call.
        const auto timers = alive;
        for (Timer *timer : timers)
            timer->fire();
    }

    void after(double seconds, QObject *context, std::function<void()> fire) override
    {
        // Due times are absolute: with now at 2, a wait of 0.5 is due at 2.5. Even a wait of 0
        // does not fire until advance is called.
        pending.push_back({now + seconds, context, std::move(fire)});
    }
    // Moves the one-shot clock on, firing what falls due, in order.
    void advance(double seconds)
    {
        // The clock jumps the whole step before anything fires. In advance(1) from 0, a callback
        // due at 0.3 that asks for another 0.3 gets 1.3, not 0.6, and so waits for a later step.
        now += seconds;
        // Stable, so one-shots due at the same moment fire in the order they were asked for.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const auto &a, const auto &b) { return a.due < b.due; });
        // The slack absorbs rounding: ten steps of 0.1 add up to slightly less than 1, yet must
        // fire what is due at 1.
        while (!pending.empty() && pending.front().due <= now + 1e-9) {
            // Moved out and erased before it runs, because the callback may add to pending and
            // move its elements.
            auto next = std::move(pending.front());
            pending.erase(pending.begin());
            // The pointer turns null when its object is deleted, so a one-shot dies with its
            // context. One given no context is discarded unfired as well.
            if (next.context)
                next.fire();
        }
    }

    struct OneShot
    {
        double due;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    double now = 0;
    std::vector<OneShot> pending;

    int created = 0;
    double lastInterval = 0;
    double lastTolerance = 0;
    std::vector<Timer *> alive;
};

struct FakeClock : Clock
{
    // Separate from the time kept by FakeTimers: advance does not move it, so a test that needs
    // both must change both.
    double t = 1000;
    double now() const override { return t; }
};

// Players that never run.
struct NoPlayers : PlayerScripting
{
    bool isRunning(const QString &) const override { return false; }
    std::optional<QString> currentTrack(const QString &, bool) const override { return {}; }
    void command(const QString &, const QString &) const override {}
};

struct NoApplications : Applications
{
    std::optional<QString> displayName(const QString &) const override { return {}; }
};

struct FakeAudio : AudioOutput
{
    // Absent stands for a system without a default output; reading is independent of it and has to
    // be cleared separately.
    std::optional<quint32> device = 1;
    std::optional<VolumeReading> reading = VolumeReading{0.5f, false};
    bool canListen = true;
    QList<quint32> listenedDevices;
    int defaultDeviceListeners = 0;

    std::optional<quint32> defaultDevice() override { return device; }
    std::optional<VolumeReading> read() override { return reading; }
    bool listenForDefaultDevice() override
    {
        // Adds 1 or 0, so refused attempts are not counted.
        defaultDeviceListeners += canListen;
        return canListen;
    }
    bool listenToDevice(quint32 id) override
    {
        if (canListen)
            listenedDevices.append(id);
        return canListen;
    }
    std::optional<QString> bluetoothOutput;
    std::optional<QString> outputBluetoothAddress() override { return bluetoothOutput; }

    // Who records now; absent is a failed reading.
    std::optional<QList<DeviceUser>> recording = QList<DeviceUser>{};
    bool recordingListened = false;
    std::optional<QList<DeviceUser>> recordingPrograms() override { return recording; }
    bool listenForRecording(bool on) override
    {
        recordingListened = on && canListen;
        // Switching off succeeds even when listening is impossible; only switching on can fail.
        // With canListen false, on returns false and off returns true.
        return canListen || !on;
    }
    // A program starts or stops recording, as the sound server would tell.
    void record(const QList<DeviceUser> &users)
    {
        // Stored even when nobody listens, so a later recordingPrograms() still sees it.
        recording = users;
        if (recordingListened)
            emit recordingChanged();
    }

    // The system reports a change, as its listeners would.
    void volumeChanged() { emit deviceChanged(device.value_or(0)); }
    // Device and level change together before the signal, so a listener never reads the old level
    // for the new device.
    void switchDevice(quint32 id, VolumeReading level)
    {
        device = id;
        reading = level;
        emit defaultDeviceChanged();
    }
};

struct FakeCameras : Cameras
{
    bool watching = false;
    QList<DeviceUser> holders;
    bool watch(bool on) override
    {
        watching = on;
        return true;
    }
    // Holders set before watching starts stay hidden, and show up once it does; watch itself emits
    // nothing.
    QList<DeviceUser> users() const override { return watching ? holders : QList<DeviceUser>{}; }
    void hold(const QList<DeviceUser> &users)
    {
        holders = users;
        if (watching)
            emit changed();
    }
};

struct FakeBluetooth : BluetoothDevices
{
    bool watching = false;
    bool loaded = true;
    QList<BluetoothDevice> list;
    bool watch(bool on) override
    {
        watching = on;
        return true;
    }
    QList<BluetoothDevice> devices() const override
    {
        return watching ? list : QList<BluetoothDevice>{};
    }
    // Clearing loaded while watching gives the state in which the watch runs but the device list
    // is not ready.
    bool isLoaded() const override { return watching && loaded; }
    // BlueZ tells of a change.
    void set(const QList<BluetoothDevice> &devices)
    {
        list = devices;
        if (watching)
            emit changed();
    }
};

struct FakeBrightness : Brightness
{
    std::optional<float> level;
    // Counts failed readings too; mutable because read() is const.
    mutable int reads = 0;
    bool canWatch = false;
    std::optional<float> read() const override
    {
        ++reads;
        return level;
    }
    bool watch() override { return canWatch; }
    void notify() { emit changed(); }
};

struct FakePowerSources : PowerSources
{
    // An empty list is a successful reading without power sources; an absent one is no reading at
    // all.
    std::optional<QList<QVariantMap>> list = QList<QVariantMap>{};
    bool canWatch = true;
    std::optional<QList<QVariantMap>> descriptions() const override { return list; }
    bool watch() override { return canWatch; }
    void notify() { emit changed(); }
};

struct FakeReducedMotion : ReducedMotion
{
    bool reduce = false;
    bool reduceMotion() const override { return reduce; }
};

// Records what the views asked the desktop to do.
struct FakeWorkspace : Workspace
{
    QList<QUrl> opened;
    QList<QUrl> revealed;
    QList<QUrl> links;
    void open(const QUrl &file) override { opened.append(file); }
    void reveal(const QUrl &file) override { revealed.append(file); }
    void openLink(const QUrl &link) override { links.append(link); }

    QHash<qint32, RunningApplication> running;
    QList<qint32> quitRequests;
    QHash<qint32, RunningApplication> runningApplications() override { return running; }
    // The program stays in running until the test removes it, so one that ignores the request can
    // be played as well.
    void quit(qint32 pid) override { quitRequests.append(pid); }
};

// Keeps each query until the test answers it.
struct FakeCalendarStore : CalendarStore
{
    struct Query
    {
        QDateTime from;
        QDateTime to;
        std::function<void(StoreAnswer)> done;
    };
    QList<Query> queries;
    void query(const QDateTime &from, const QDateTime &to,
               std::function<void(StoreAnswer)> done) override
    {
        queries.append({from, to, std::move(done)});
    }
    // Answers the oldest open query.
    void answer(StoreAnswer answer)
    {
        // Taken off the list before done runs, so a callback may query again at once. There must
        // be an open query.
        Query query = queries.takeFirst();
        query.done(std::move(answer));
    }
};

struct FakeDeviceSharing : DeviceSharing
{
    // One entry for each call, so files sent together remain distinguishable from files sent one
    // by one.
    QList<QList<QUrl>> sent;
    void send(const QList<QUrl> &files) override { sent.append(files); }
};

// Counts the sounds asked for instead of playing them.
struct FakeSound : SystemSound
{
    QStringList played;
    void play(const QString &name) override { played.append(name); }
};

// A process list the test writes; asked on the monitor's work queue, so guarded.
struct FakeProcessLister : ProcessLister
{
    void set(std::optional<ProcessListing> next)
    {
        std::lock_guard lock(mutex);
        listing = std::move(next);
    }
    std::optional<ProcessListing> list() override
    {
        ++calls;
        std::lock_guard lock(mutex);
        // The copy is made while the lock is held, so set() cannot change the listing halfway
        // through.
        return listing;
    }
    std::mutex mutex;
    std::optional<ProcessListing> listing = ProcessListing{};
    std::atomic<int> calls = 0;
};

struct FakeMemoryCounters : MemoryCounters
{
    // Atomic, so the test may change it while another thread reads; total is a plain value, to be
    // set before that starts.
    std::atomic<double> used = 4;
    std::atomic<bool> readable = true;
    double total = 16;
    std::optional<double> usedGB() const override
    {
        return readable ? std::optional<double>(used.load()) : std::nullopt;
    }
    double totalGB() const override { return total; }
};

struct FakePanel : PanelWindow
{
    QRectF currentFrame;
    bool ignoresMouse = true;
    bool hidden = false;
    // Independent of hidden: hiding the panel does not reset it.
    bool shown = false;
    int focusCleared = 0;
    int focusTaken = 0;
    void setFrame(const QRectF &frame) override { currentFrame = frame; }
    QRectF frame() const override { return currentFrame; }
    void orderFrontRegardless() override { shown = true; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse = ignores; }
    void setHidden(bool on) override { hidden = on; }
    void clearFocus() override { ++focusCleared; }
    void takeFocus() override { ++focusTaken; }
    void setBodyShape(const QPainterPath &) override {}
    QQuickWindow *quickWindow() override { return nullptr; }

    // Whether the desktop floats a menu window where it is put; where the last one showed.
    bool floatsMenus = false;
    std::optional<QPointF> menuAt;
    bool popupMenu(MenuModel &menu, const QPointF &at) override
    {
        // A refusal leaves both menuAt and the menu untouched, and false tells the caller the menu
        // was not shown.
        if (!floatsMenus)
            return false;
        menuAt = at;
        menu.popup();
        return true;
    }
};

// A clipboard the test fills; every write and every text asked for is counted.
struct FakePasteboard : Pasteboard
{
    qint64 count = 0;
    QStringList typeList;
    QHash<QString, QByteArray> markers;
    std::optional<QString> content;
    mutable int textReads = 0;
    QStringList written;

    // Another application copies.
    void copy(std::optional<QString> text, QStringList types = {"public.utf8-plain-text"},
              QHash<QString, QByteArray> values = {})
    {
        ++count;
        content = std::move(text);
        typeList = std::move(types);
        markers = std::move(values);
    }

    // Only the answer to announcesChanges(); copy() emits nothing either way.
    bool announces = false;

    qint64 changeCount() override { return count; }
    bool announcesChanges() const override { return announces; }
    QStringList types() const override { return typeList; }
    QByteArray markerValue(const QString &type) const override { return markers.value(type); }
    std::optional<QString> text() const override
    {
        ++textReads;
        return content;
    }
    void writeText(const QString &text) override
    {
        written.append(text);
        // Goes through copy, so the program's own write looks like any other change: a count of 4
        // becomes 5, the types return to the default and the markers are cleared.
        copy(text);
    }
};

// A platform of fakes; the raw pointers stay valid while the controller owns the ports.
struct FakePlatform
{
    FakePointer *pointer = new FakePointer;
    FakeScreens *screens = new FakeScreens;
    FakeDisplaySleep *displaySleep = new FakeDisplaySleep;
    FakeHaptics *haptics = new FakeHaptics;
    FakeTimers *timers = new FakeTimers;
    FakeClock *clock = new FakeClock;
    FakeAudio *audio = new FakeAudio;
    FakeCameras *cameras = new FakeCameras;
    FakeBluetooth *bluetooth = new FakeBluetooth;
    FakeBrightness *brightness = new FakeBrightness;
    FakePowerSources *power = new FakePowerSources;
    FakeWorkspace *workspace = new FakeWorkspace;
    FakeDeviceSharing *deviceSharing = new FakeDeviceSharing;
    FakePasteboard *pasteboard = new FakePasteboard;
    FakeSound *sound = new FakeSound;
    FakeCalendarStore *calendarStore = new FakeCalendarStore;
    FakeProcessLister *processLister = new FakeProcessLister;
    FakeMemoryCounters *memory = new FakeMemoryCounters;
    FakeTopBar *topBar = new FakeTopBar;
    FakeFullScreen *fullScreen = new FakeFullScreen;
    // Null until the platform's createPanel is called, then the panel made last.
    FakePanel *panel = nullptr;

    // Call it once: the ports then belong to the returned platform, and a second call would give
    // them a second owner.
    Platform take()
    {
        Platform platform;
        platform.pointer.reset(pointer);
        platform.screens.reset(screens);
        platform.displaySleep.reset(displaySleep);
        platform.haptics.reset(haptics);
        platform.timers.reset(timers);
        platform.clock.reset(clock);
        platform.playerScripting = std::make_unique<NoPlayers>();
        platform.applications = std::make_unique<NoApplications>();
        platform.audioOutput.reset(audio);
        platform.cameras.reset(cameras);
        platform.bluetooth.reset(bluetooth);
        platform.brightness.reset(brightness);
        platform.powerSources.reset(power);
        // No pointer is kept, so a test reaches it only through the platform; until then motion is
        // not reduced.
        platform.reducedMotion = std::make_unique<FakeReducedMotion>();
        platform.workspace.reset(workspace);
        platform.deviceSharing.reset(deviceSharing);
        platform.pasteboard.reset(pasteboard);
        platform.sound.reset(sound);
        platform.calendarStore.reset(calendarStore);
        platform.processLister.reset(processLister);
        platform.memoryCounters.reset(memory);
        platform.topBar.reset(topBar);
        platform.fullScreen.reset(fullScreen);
        // Captures this, so the FakePlatform must stay alive and in place for as long as panels
        // may be created.
        platform.createPanel = [this] {
            auto made = std::make_unique<FakePanel>();
            panel = made.get();
            return made;
        };
        return platform;
    }
};
