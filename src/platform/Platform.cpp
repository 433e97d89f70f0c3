#include "platform/Platform.h"

Platform Platform::system()
{
    Platform platform;
    platform.pointer = createSystemPointer();
    platform.screens = createSystemScreens();
    platform.displaySleep = createSystemDisplaySleep();
    platform.haptics = createSystemHaptics();
    platform.timers = createSystemTimers();
    platform.clock = createSystemClock();
    platform.playerScripting = createSystemPlayerScripting();
    platform.applications = createSystemApplications();
    platform.audioOutput = createSystemAudioOutput();
    platform.brightness = createSystemBrightness();
    platform.powerSources = createSystemPowerSources();
    platform.reducedMotion = createSystemReducedMotion();
    platform.workspace = createSystemWorkspace();
    platform.deviceSharing = createSystemDeviceSharing();
    platform.pasteboard = createSystemPasteboard();
    platform.sound = createSystemSound();
    platform.calendarStore = createSystemCalendarStore();
    platform.processLister = createSystemProcessLister();
    platform.memoryCounters = createSystemMemoryCounters();
    platform.createPanel = [] { return createSystemPanelWindow(); };
    return platform;
}
