// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Applications.h"
#include "platform/AudioOutput.h"
#include "platform/BluetoothDevices.h"
#include "platform/Brightness.h"
#include "platform/CalendarStore.h"
#include "platform/Cameras.h"
#include "platform/Clock.h"
#include "platform/DeviceSharing.h"
#include "platform/DisplaySleep.h"
#include "platform/FullScreen.h"
#include "platform/Haptics.h"
#include "platform/MemoryCounters.h"
#include "platform/PanelWindow.h"
#include "platform/Pasteboard.h"
#include "platform/PlayerScripting.h"
#include "platform/Pointer.h"
#include "platform/PowerSources.h"
#include "platform/ProcessLister.h"
#include "platform/ReducedMotion.h"
#include "platform/Screens.h"
#include "platform/SystemSound.h"
#include "platform/Timers.h"
#include "platform/TopBar.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <memory>

// One implementation of every port, handed to the controller at start.
struct Platform
{
    std::unique_ptr<PointerPort> pointer;
    std::unique_ptr<ScreensPort> screens;
    std::unique_ptr<DisplaySleepPort> displaySleep;
    std::unique_ptr<HapticsPort> haptics;
    std::unique_ptr<TimerSource> timers;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<PlayerScripting> playerScripting;
    std::unique_ptr<Applications> applications;
    std::unique_ptr<AudioOutput> audioOutput;
    std::unique_ptr<Cameras> cameras;
    std::unique_ptr<BluetoothDevices> bluetooth;
    std::unique_ptr<Brightness> brightness;
    std::unique_ptr<PowerSources> powerSources;
    std::unique_ptr<ReducedMotion> reducedMotion;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<DeviceSharing> deviceSharing;
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<SystemSound> sound;
    std::unique_ptr<CalendarStore> calendarStore;
    std::unique_ptr<ProcessLister> processLister;
    std::unique_ptr<MemoryCounters> memoryCounters;
    std::unique_ptr<TopBar> topBar = std::make_unique<TopBar>();
    std::unique_ptr<FullScreenPort> fullScreen = std::make_unique<FullScreenPort>();
    // The media adapter's program; empty when it is not installed.
    QString mediaAdapter;
    std::function<std::unique_ptr<PanelWindow>()> createPanel;

    // The real system's ports.
    static Platform system();
};
