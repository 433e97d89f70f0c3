#pragma once

class AppSettings;

// Owns the settings window, created on first use and kept for the life of the process.
class SettingsWindowController
{
public:
    void show(AppSettings &settings);
};
