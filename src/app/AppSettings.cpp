// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppSettings.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The INI store keeps a one-member list as a lone text, so a text is read as one member;
// any other non-list value reads as no hidden tabs.
QSet<QString> readTextSet(const QVariant &value)
{
    QSet<QString> set;
    const auto type = value.metaType().id();
    // A lone text converts to a one-member list, so both stored forms share this branch.
    if (type == QMetaType::QStringList || type == QMetaType::QString) {
        for (const QString &text : value.toStringList())
            set.insert(text);
    } else if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            // One member that is not text discards the whole list, including the texts before it,
            // so no tab is hidden.
            if (item.metaType().id() != QMetaType::QString)
                return {};
        }
        for (const QVariant &item : list)
            set.insert(item.toString());
    }
    return set;
}

// Absent or not a number reads 0. A non-finite delay would never be reached by the hover
// count, so it reads 0 as well; any other is kept to what a pointer can wait for.
double readSeconds(const QVariant &value)
{
    bool ok = false;
    // Text that spells a number converts too: "0.25" reads 0.25 and "-2" is clamped to 0, while
    // "soon" leaves ok false and reads 0.
    const double seconds = value.toDouble(&ok);
    return ok && std::isfinite(seconds) ? std::clamp(seconds, 0.0, AppSettings::maxOpenDelay) : 0.0;
}

} // namespace

// Fills the fields directly rather than through the setters, so loading emits no signal and writes
// nothing back. The store is held by reference and must outlive this object.
AppSettings::AppSettings(QSettings &store, QObject *parent) : QObject(parent), m_store(store)
{
    m_hiddenTabs = readTextSet(m_store.value(QLatin1String(hiddenTabsKey)));
    m_openDelay = readSeconds(m_store.value(QLatin1String(openDelayKey)));
    m_haptics = readBool(hapticsKey);
    m_showMediaIndicator = readBool(showMediaKey);
    m_showChargeNotice = readBool(showChargeKey);
    m_showVolumeHUD = readBool(showVolumeKey);
    m_showBrightnessHUD = readBool(showBrightnessKey);
    m_animateIndicator = readBool(animateIndicatorKey);
    m_clockAside = readBool(clockAsideKey);
    m_hideOverFullScreen = readBool(hideOverFullScreenKey);
    m_showPrivacy = readBool(showPrivacyKey);
    m_showBluetooth = readBool(showBluetoothKey);
}

// Only a real boolean counts; the INI store keeps booleans as "true" and "false".
// Anything else (absent, a number, other text) reads as the default, true.
bool AppSettings::readBool(const char *key) const
{
    const QVariant value = m_store.value(QLatin1String(key));
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact and case-sensitive: "false" turns the setting off, while "False" or
        // "0" falls through to true.
        if (text == QLatin1String("false"))
            return false;
    }
    return true;
}

void AppSettings::write(const char *key, const QVariant &value)
{
    m_store.setValue(QLatin1String(key), value);
    // Pushes each change to the file at once instead of waiting for QSettings to do it later, so
    // nothing is left to save when the app quits.
    m_store.sync();
}

// The shared path of the boolean setters, which differ only in field, key and signal. The field
// changes before the signal goes out, so a listener that reads the setting back sees the new
// value; the store is written only after the listeners have returned. Equal values are not
// filtered out: setting true over true signals and writes again.
void AppSettings::assignBool(bool &field, bool value, const char *key,
                             void (AppSettings::*changed)())
{
    field = value;
    emit(this->*changed)();
    write(key, value);
}

void AppSettings::setHiddenTabs(const QSet<QString> &tabs)
{
    m_hiddenTabs = tabs;
    emit hiddenTabsChanged();
    QStringList list(tabs.begin(), tabs.end());
    // A QSet has no fixed iteration order; sorting makes the same set of tabs always produce the
    // same stored list.
    std::sort(list.begin(), list.end());
    write(hiddenTabsKey, list);
}

void AppSettings::setOpenDelay(double seconds)
{
    m_openDelay = seconds;
    emit openDelayChanged();
    // Stored as a number; the next start reads it through readSeconds, which applies the range.
    write(openDelayKey, seconds);
}

void AppSettings::setHaptics(bool on)
{
    assignBool(m_haptics, on, hapticsKey, &AppSettings::hapticsChanged);
}

void AppSettings::setShowMediaIndicator(bool on)
{
    assignBool(m_showMediaIndicator, on, showMediaKey, &AppSettings::showMediaIndicatorChanged);
}

void AppSettings::setShowChargeNotice(bool on)
{
    assignBool(m_showChargeNotice, on, showChargeKey, &AppSettings::showChargeNoticeChanged);
}

void AppSettings::setShowVolumeHUD(bool on)
{
    assignBool(m_showVolumeHUD, on, showVolumeKey, &AppSettings::showVolumeHUDChanged);
}

void AppSettings::setShowBrightnessHUD(bool on)
{
    assignBool(m_showBrightnessHUD, on, showBrightnessKey, &AppSettings::showBrightnessHUDChanged);
}

void AppSettings::setAnimateIndicator(bool on)
{
    assignBool(m_animateIndicator, on, animateIndicatorKey, &AppSettings::animateIndicatorChanged);
}

void AppSettings::setClockAside(bool on)
{
    assignBool(m_clockAside, on, clockAsideKey, &AppSettings::clockAsideChanged);
}

void AppSettings::setHideOverFullScreen(bool on)
{
    assignBool(m_hideOverFullScreen, on, hideOverFullScreenKey,
               &AppSettings::hideOverFullScreenChanged);
}

void AppSettings::setShowPrivacy(bool on)
{
    assignBool(m_showPrivacy, on, showPrivacyKey, &AppSettings::showPrivacyChanged);
}

void AppSettings::setShowBluetooth(bool on)
{
    assignBool(m_showBluetooth, on, showBluetoothKey, &AppSettings::showBluetoothChanged);
}

// Tabs keep the order of allCases, whatever order they were hidden in. A stored name that matches
// no tab has no effect, since the loop goes over the known tabs and not over the hidden set.
QList<FenloTab> AppSettings::visibleTabs() const
{
    QList<FenloTab> tabs;
    for (FenloTab tab : FenloTabs::allCases()) {
        if (!m_hiddenTabs.contains(FenloTabs::rawValue(tab)))
            tabs.append(tab);
    }
    // The result is never empty: with every tab hidden, music is shown although it is in the
    // hidden set. activeTab relies on this when it takes the first element.
    if (tabs.isEmpty())
        tabs.append(FenloTab::music);
    return tabs;
}

QStringList AppSettings::visibleTabIds() const
{
    QStringList ids;
    // Goes through visibleTabs, so the ids match it in order and number, the music fallback
    // included.
    for (FenloTab tab : visibleTabs())
        ids.append(FenloTabs::id(tab));
    return ids;
}

// Maps a wanted tab to one that can be shown: a visible tab is returned unchanged, a hidden one
// gives way to the first visible tab. With every tab hidden, any request answers music.
FenloTab AppSettings::activeTab(FenloTab tab) const
{
    const QList<FenloTab> tabs = visibleTabs();
    return tabs.contains(tab) ? tab : tabs.first();
}
