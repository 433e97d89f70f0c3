// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Platform.h"

#include "platform/WindowSystem.h"

Platform Platform::system()
{
    Platform platform;
    platform.screens = createSystemScreens();
    platform.displaySleep = createSystemDisplaySleep();
    platform.haptics = createSystemHaptics();
    platform.timers = createSystemTimers();
    platform.clock = createSystemClock();
    platform.playerScripting = createSystemPlayerScripting();
    platform.applications = createSystemApplications();
    platform.audioOutput = createSystemAudioOutput();
    platform.cameras = createSystemCameras();
    platform.bluetooth = createSystemBluetoothDevices();
    platform.brightness = createSystemBrightness();
    platform.powerSources = createSystemPowerSources();
    platform.reducedMotion = createSystemReducedMotion();
    platform.workspace = WindowSystem::createWorkspace();
    platform.deviceSharing = createSystemDeviceSharing();
    platform.pasteboard = WindowSystem::createPasteboard();
    platform.sound = createSystemSound();
    platform.calendarStore = createSystemCalendarStore();
    platform.processLister = createSystemProcessLister();
    platform.memoryCounters = createSystemMemoryCounters();
    platform.topBar = WindowSystem::createTopBar();
    platform.fullScreen = WindowSystem::createFullScreen();
    WindowSystem::PanelAndPointer panel = WindowSystem::createPanelAndPointer();
    platform.pointer = std::move(panel.pointer);
    platform.createPanel = std::move(panel.createPanel);
    return platform;
}
