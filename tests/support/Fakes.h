#pragma once

#include "platform/Platform.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <vector>

struct FakePointer : PointerPort
{
    QPointF at;
    bool down = false;
    PointerReading read() const override { return {at, down}; }
};

struct FakeScreens : ScreensPort
{
    QList<ScreenInfo> list;
    int main = 0;
    QList<ScreenInfo> screens() const override { return list; }
    int mainScreenIndex() const override { return list.isEmpty() ? -1 : main; }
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
    void performAlignment() override { ++taps; }
};

// Timers that fire only when the test says so: the test is the clock.
struct FakeTimers : TimerSource
{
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
        ++created;
        lastInterval = interval;
        lastTolerance = tolerance;
        return std::make_unique<Timer>(*this, std::move(fire));
    }
    // Fires every live timer once.
    void fire()
    {
        const auto timers = alive;
        for (Timer *timer : timers)
            timer->fire();
    }

    int created = 0;
    double lastInterval = 0;
    double lastTolerance = 0;
    std::vector<Timer *> alive;
};

struct FakeClock : Clock
{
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

struct FakePanel : PanelWindow
{
    QRectF currentFrame;
    bool ignoresMouse = true;
    bool shown = false;
    int focusCleared = 0;
    void setFrame(const QRectF &frame) override { currentFrame = frame; }
    QRectF frame() const override { return currentFrame; }
    void orderFrontRegardless() override { shown = true; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse = ignores; }
    void clearFocus() override { ++focusCleared; }
    void takeFocus() override {}
    void setBodyShape(const QPainterPath &) override {}
    QQuickWindow *quickWindow() override { return nullptr; }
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
    FakePanel *panel = nullptr;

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
        platform.createPanel = [this] {
            auto made = std::make_unique<FakePanel>();
            panel = made.get();
            return made;
        };
        return platform;
    }
};
