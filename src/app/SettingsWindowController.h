#pragma once

#include <memory>

class AppSettings;
class LoginItem;
class QWidget;

// Owns the settings window, created on first use and kept (hidden when closed) for the life
// of the process.
class SettingsWindowController
{
public:
    explicit SettingsWindowController(LoginItem &loginItem);
    ~SettingsWindowController();

    // Creates the window the first time; brings it to the front with the keyboard every time.
    void show(AppSettings &settings);
    QWidget *window() const { return m_window.get(); }

private:
    LoginItem &m_loginItem;
    std::unique_ptr<QWidget> m_window;
};
