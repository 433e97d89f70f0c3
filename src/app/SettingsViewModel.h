// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/FenloTab.h"

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class LoginItem;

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

// One switch of the settings window. A write asks for the change, then shows what the store
// really holds, so a change that could not be made springs back.
class SettingsToggle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings view model")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)

public:
    SettingsToggle(QString title, std::function<bool()> read, std::function<void(bool)> write,
                   QObject *parent);

    QString title() const { return m_title; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    // Reads the store again, after a change made elsewhere.
    void refresh();

signals:
    // Also when the value stays: a view that showed the asked-for value goes back to it.
    void checkedChanged();

private:
    QString m_title;
    std::function<bool()> m_read;
    std::function<void(bool)> m_write;
    bool m_checked = false;
};

// What the machine offers at all; a toggle is not shown where it would mean nothing (its stored
// value stays).
struct SettingsOffers
{
    // Trackpad feedback.
    bool haptics = false;
    // A top-bar clock under the notch that can be moved aside.
    bool clockAside = false;
    // A desktop that tells when the active window is full screen. Where it does not, the
    // toggle still shows, greyed out with a note why.
    bool fullScreen = false;
};

// What the settings window shows and does: every change is saved the moment it is made, with no
// OK or Cancel.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window controller")
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString tabsTitle READ tabsTitle CONSTANT)
    Q_PROPERTY(QString notchTitle READ notchTitle CONSTANT)
    Q_PROPERTY(QString indicatorsTitle READ indicatorsTitle CONSTANT)
    Q_PROPERTY(QString generalTitle READ generalTitle CONSTANT)
    // One toggle a tab, in the tab bar's order.
    Q_PROPERTY(QQmlListProperty<SettingsToggle> tabs READ tabList CONSTANT)
    Q_PROPERTY(QString delayTitle READ delayTitle CONSTANT)
    Q_PROPERTY(QStringList delayChoices READ delayChoices CONSTANT)
    // -1 while the stored delay is none of the choices.
    Q_PROPERTY(int delayIndex READ delayIndex WRITE setDelayIndex NOTIFY delayIndexChanged)
    Q_PROPERTY(SettingsToggle *haptics READ haptics CONSTANT)
    Q_PROPERTY(bool showsHaptics READ showsHaptics CONSTANT)
    Q_PROPERTY(SettingsToggle *clockAside READ clockAside CONSTANT)
    Q_PROPERTY(bool showsClockAside READ showsClockAside CONSTANT)
    Q_PROPERTY(SettingsToggle *hideOverFullScreen READ hideOverFullScreen CONSTANT)
    Q_PROPERTY(bool canHideOverFullScreen READ canHideOverFullScreen CONSTANT)
    // Why the toggle is off where the desktop cannot tell; empty where it can.
    Q_PROPERTY(QString fullScreenNote READ fullScreenNote CONSTANT)
    Q_PROPERTY(QQmlListProperty<SettingsToggle> indicators READ indicatorList CONSTANT)
    Q_PROPERTY(SettingsToggle *launchAtLogin READ launchAtLogin CONSTANT)

public:
    SettingsViewModel(AppSettings &settings, LoginItem &loginItem, SettingsOffers offers = {},
                      QObject *parent = nullptr);

    static QString windowTitle();
    static QString tabsTitle();
    static QString notchTitle();
    static QString indicatorsTitle();
    static QString generalTitle();
    static QString delayTitle();
    static QStringList delayChoices();

    const QList<SettingsToggle *> &tabs() const { return m_tabs; }
    int delayIndex() const;
    // Saves the choice's delay; an index outside the choices changes nothing.
    void setDelayIndex(int index);
    SettingsToggle *haptics() const { return m_haptics; }
    bool showsHaptics() const { return m_showsHaptics; }
    SettingsToggle *clockAside() const { return m_clockAside; }
    bool showsClockAside() const { return m_showsClockAside; }
    SettingsToggle *hideOverFullScreen() const { return m_hideOverFullScreen; }
    bool canHideOverFullScreen() const { return m_canHideOverFullScreen; }
    QString fullScreenNote() const;
    // Audio playing, the audio wave, charger, volume, brightness.
    const QList<SettingsToggle *> &indicators() const { return m_indicators; }
    SettingsToggle *launchAtLogin() const { return m_launchAtLogin; }

signals:
    void delayIndexChanged();

private:
    QQmlListProperty<SettingsToggle> tabList();
    QQmlListProperty<SettingsToggle> indicatorList();

    AppSettings &m_settings;
    QList<SettingsToggle *> m_tabs;
    SettingsToggle *m_haptics = nullptr;
    bool m_showsHaptics = false;
    SettingsToggle *m_clockAside = nullptr;
    bool m_showsClockAside = false;
    SettingsToggle *m_hideOverFullScreen = nullptr;
    bool m_canHideOverFullScreen = false;
    QList<SettingsToggle *> m_indicators;
    SettingsToggle *m_launchAtLogin = nullptr;
};
