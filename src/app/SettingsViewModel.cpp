// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SettingsViewModel.h"

#include "app/AppSettings.h"
#include "platform/LoginItem.h"

#include <QCoreApplication>

namespace SettingsBindings {

// Backs the settings form by turning store values into switches and list positions, and writing
// the user's choices back. A toggle holds a read and a write function plus the last value read;
// changing it writes, reads again and then signals, so the form follows the store and not the
// click. The view model builds its toggles once in its constructor and connects those of the
// settings store to change signals, which keeps them current when a setting changes elsewhere. The
// hover delay takes a separate path: the store holds seconds, the form an index, and the table of
// options translates between them.
bool tabEnabled(const AppSettings &settings, FenloTab tab)
{
    return !settings.isHidden(tab);
}

// Edits a copy of the hidden set and assigns it back, so the entries of other tabs survive.
// Enabling a tab that is not hidden, or disabling one that already is, leaves the set's contents
// as they were.
void setTabEnabled(AppSettings &settings, FenloTab tab, bool enabled)
{
    QSet<QString> hidden = settings.hiddenTabs();
    if (enabled)
        hidden.remove(FenloTabs::rawValue(tab));
    else
        hidden.insert(FenloTabs::rawValue(tab));
    settings.setHiddenTabs(hidden);
}

// Built on the first call and shared afterwards, so the returned reference stays valid. The titles
// are untranslated source texts; delayChoices() translates them. A position here is the index the
// form uses, while the store gets the seconds, so reordering the rows does not change the meaning
// of a saved delay.
const QList<DelayOption> &delayOptions()
{
    static const QList<DelayOption> options = {
        {QT_TRANSLATE_NOOP("SettingsView", "Instantly"), 0.0},
        {QT_TRANSLATE_NOOP("SettingsView", "After 0.2 seconds"), 0.2},
        {QT_TRANSLATE_NOOP("SettingsView", "After 0.5 seconds"), 0.5},
    };
    return options;
}

std::optional<int> delayIndex(double seconds)
{
    const auto &options = delayOptions();
    for (int i = 0; i < options.size(); ++i) {
        // Exact comparison, with no rounding to the nearest choice: 0.5 gives index 2, while 0.3
        // matches nothing.
        if (options[i].seconds == seconds)
            return i;
    }
    return std::nullopt;
}

} // namespace SettingsBindings

namespace {

// The window's texts keep the context of the form it replaced, so their translations stay.
QString text(const char *source)
{
    // The source arrives as a variable, which Qt's extraction tool cannot read, so callers mark
    // their literals with QT_TRANSLATE_NOOP.
    return QCoreApplication::translate("SettingsView", source);
}

} // namespace

// The first reading goes through the member m_read, because the parameter has been moved from by
// then. Members initialise in declaration order, so m_checked must stay declared after m_read.
SettingsToggle::SettingsToggle(QString title, std::function<bool()> read,
                               std::function<void(bool)> write, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_read(std::move(read)),
      m_write(std::move(write)), m_checked(m_read())
{
}

void SettingsToggle::setChecked(bool on)
{
    // The write comes before the reading, so m_checked takes the outcome. If the store signals
    // during the write, refresh() may run inside this call and update m_checked first.
    m_write(on);
    m_checked = m_read();
    emit checkedChanged();
}

// Unlike setChecked(), signals only when the value differs, so refreshing a whole group of toggles
// notifies just those that changed.
void SettingsToggle::refresh()
{
    const bool checked = m_read();
    if (checked == m_checked)
        return;
    m_checked = checked;
    emit checkedChanged();
}

// The toggles' functions keep references to the settings and the login item, so both must outlive
// this object. The toggles are its children and are deleted with it.
SettingsViewModel::SettingsViewModel(AppSettings &settings, LoginItem &loginItem,
                                     SettingsOffers offers, QObject *parent)
    : QObject(parent), m_settings(settings), m_showsHaptics(offers.haptics),
      m_showsClockAside(offers.clockAside), m_canHideOverFullScreen(offers.fullScreen)
{
    for (FenloTab tab : FenloTabs::allCases()) {
        m_tabs.append(new SettingsToggle(
            FenloTabs::title(tab),
            [&settings, tab] { return SettingsBindings::tabEnabled(settings, tab); },
            [&settings, tab](bool on) { SettingsBindings::setTabEnabled(settings, tab, on); },
            this));
    }
    // One signal covers the whole hidden set without naming a tab, so each tab toggle compares its
    // own value.
    connect(&settings, &AppSettings::hiddenTabsChanged, this, [this] {
        for (SettingsToggle *toggle : std::as_const(m_tabs))
            toggle->refresh();
    });
    connect(&settings, &AppSettings::openDelayChanged, this, &SettingsViewModel::delayIndexChanged);

    // Each a switch of the store, followed when it changes.
    const auto storeToggle =
        [this, &settings](const QString &title, bool (AppSettings::*get)() const,
                          void (AppSettings::*set)(bool), void (AppSettings::*changed)()) {
            // The member pointers are captured by value because the toggle calls them long after
            // this lambda's parameters are gone.
            auto *toggle = new SettingsToggle(
                title, [&settings, get] { return (settings.*get)(); },
                [&settings, set](bool on) { (settings.*set)(on); }, this);
            connect(&settings, changed, toggle, &SettingsToggle::refresh);
            return toggle;
        };
    // Made whatever the machine offers, so the pointer is set even when m_showsHaptics is false;
    // the flag is passed on separately for the view.
    m_haptics =
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Trackpad haptic feedback on open")),
                    &AppSettings::haptics, &AppSettings::setHaptics, &AppSettings::hapticsChanged);
    m_clockAside = storeToggle(
        text(QT_TRANSLATE_NOOP("SettingsView", "Move the top bar's clock aside from the notch")),
        &AppSettings::clockAside, &AppSettings::setClockAside, &AppSettings::clockAsideChanged);
    m_hideOverFullScreen =
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Hide over full-screen windows")),
                    &AppSettings::hideOverFullScreen, &AppSettings::setHideOverFullScreen,
                    &AppSettings::hideOverFullScreenChanged);
    m_indicators = {
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Audio playing")),
                    &AppSettings::showMediaIndicator, &AppSettings::setShowMediaIndicator,
                    &AppSettings::showMediaIndicatorChanged),
        storeToggle(
            text(QT_TRANSLATE_NOOP("SettingsView", "Animate the audio wave (uses a bit more CPU)")),
            &AppSettings::animateIndicator, &AppSettings::setAnimateIndicator,
            &AppSettings::animateIndicatorChanged),
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Charger connected")),
                    &AppSettings::showChargeNotice, &AppSettings::setShowChargeNotice,
                    &AppSettings::showChargeNoticeChanged),
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Volume changes")),
                    &AppSettings::showVolumeHUD, &AppSettings::setShowVolumeHUD,
                    &AppSettings::showVolumeHUDChanged),
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Brightness changes")),
                    &AppSettings::showBrightnessHUD, &AppSettings::setShowBrightnessHUD,
                    &AppSettings::showBrightnessHUDChanged),
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Microphone or camera in use")),
                    &AppSettings::showPrivacy, &AppSettings::setShowPrivacy,
                    &AppSettings::showPrivacyChanged),
        storeToggle(text(QT_TRANSLATE_NOOP("SettingsView", "Bluetooth devices")),
                    &AppSettings::showBluetooth, &AppSettings::setShowBluetooth,
                    &AppSettings::showBluetoothChanged),
    };

    // Read once here and after each request: the desktop may refuse the change (a folder that
    // cannot be written), and then the toggle shows the outcome, not the wish.
    m_launchAtLogin = new SettingsToggle(
        text(QT_TRANSLATE_NOOP("SettingsView", "Open Fenlo at login")),
        [&loginItem] { return loginItem.isRegistered(); },
        [&loginItem](bool on) { loginItem.setRegistered(on); }, this);
}

// Looked up in a different translation context from the other texts, so text() would not find its
// translation.
QString SettingsViewModel::windowTitle()
{
    return QCoreApplication::translate("SettingsWindowController", "Fenlo Settings");
}

QString SettingsViewModel::tabsTitle()
{
    return text(QT_TRANSLATE_NOOP("SettingsView", "Panel tabs"));
}

QString SettingsViewModel::fullScreenNote() const
{
    if (m_canHideOverFullScreen)
        return {};
    // Kept to one line: the window is sized to its form.
    return text(QT_TRANSLATE_NOOP("SettingsView", "Not available on this desktop."));
}

QString SettingsViewModel::notchTitle()
{
    return text(QT_TRANSLATE_NOOP("SettingsView", "Notch"));
}

QString SettingsViewModel::indicatorsTitle()
{
    return text(QT_TRANSLATE_NOOP("SettingsView", "Indicators while the panel is closed"));
}

QString SettingsViewModel::generalTitle()
{
    return text(QT_TRANSLATE_NOOP("SettingsView", "General"));
}

QString SettingsViewModel::delayTitle()
{
    return text(QT_TRANSLATE_NOOP("SettingsView", "Open on hover"));
}

// Keeps the order of delayOptions(), so position 1 here is the 0.2 seconds that setDelayIndex(1)
// stores.
QStringList SettingsViewModel::delayChoices()
{
    QStringList titles;
    for (const auto &option : SettingsBindings::delayOptions())
        titles.append(text(option.title));
    return titles;
}

// A stored delay outside the table, such as 0.3, becomes -1, which selects no choice and leaves
// the stored value alone.
int SettingsViewModel::delayIndex() const
{
    return SettingsBindings::delayIndex(m_settings.openDelay()).value_or(-1);
}

void SettingsViewModel::setDelayIndex(int index)
{
    const auto &options = SettingsBindings::delayOptions();
    // With three choices, 0 to 2 are stored; -1 or 3 skips the write.
    if (index >= 0 && index < options.size())
        m_settings.setOpenDelay(options[index].seconds);
    // Also when nothing was stored: the list goes back to what the store holds.
    emit delayIndexChanged();
}

// Wraps m_tabs itself, not a copy, so the list must live as long as QML uses the property.
QQmlListProperty<SettingsToggle> SettingsViewModel::tabList()
{
    return {this, &m_tabs};
}

QQmlListProperty<SettingsToggle> SettingsViewModel::indicatorList()
{
    return {this, &m_indicators};
}
