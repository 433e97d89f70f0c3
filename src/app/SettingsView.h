#pragma once

#include "notch/FenloTab.h"

#include <QWidget>

#include <optional>

class AppSettings;
class LoginItem;
class QCheckBox;

namespace SettingsBindings {

// A tab's toggle: on while the tab is not hidden; each write assigns the whole set.
bool tabEnabled(const AppSettings &settings, FenloTab tab);
void setTabEnabled(AppSettings &settings, FenloTab tab, bool enabled);

// The open-on-hover choices, in order, with their delays in seconds.
struct DelayOption
{
    const char *title;
    double seconds;
};
const QList<DelayOption> &delayOptions();
// The choice showing `seconds`, or none when another delay is stored.
std::optional<int> delayIndex(double seconds);

} // namespace SettingsBindings

// The settings form: every change is saved the moment it is made, with no OK or Cancel.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(AppSettings &settings, LoginItem &loginItem, QWidget *parent = nullptr);

    bool launchAtLogin() const { return m_launchAtLogin; }
    // What the login toggle does: asks for the change, then shows what really happened.
    void setLaunchAtLogin(bool on);

private:
    AppSettings &m_settings;
    LoginItem &m_loginItem;
    bool m_launchAtLogin = false;
    QCheckBox *m_loginToggle = nullptr;
};
