// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/FenloTab.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QSettings;

// The user's choices, read once from the preferences store and written back the moment
// each one is assigned. Keys and defaults are part of the stored format: keep them.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QStringList visibleTabIds READ visibleTabIds NOTIFY hiddenTabsChanged)
    Q_PROPERTY(double openDelay READ openDelay WRITE setOpenDelay NOTIFY openDelayChanged)
    Q_PROPERTY(bool haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(bool showMediaIndicator READ showMediaIndicator WRITE setShowMediaIndicator NOTIFY
                   showMediaIndicatorChanged)
    Q_PROPERTY(bool showChargeNotice READ showChargeNotice WRITE setShowChargeNotice NOTIFY
                   showChargeNoticeChanged)
    Q_PROPERTY(
        bool showVolumeHUD READ showVolumeHUD WRITE setShowVolumeHUD NOTIFY showVolumeHUDChanged)
    Q_PROPERTY(bool showBrightnessHUD READ showBrightnessHUD WRITE setShowBrightnessHUD NOTIFY
                   showBrightnessHUDChanged)
    Q_PROPERTY(bool animateIndicator READ animateIndicator WRITE setAnimateIndicator NOTIFY
                   animateIndicatorChanged)
    Q_PROPERTY(bool clockAside READ clockAside WRITE setClockAside NOTIFY clockAsideChanged)
    Q_PROPERTY(bool hideOverFullScreen READ hideOverFullScreen WRITE setHideOverFullScreen NOTIFY
                   hideOverFullScreenChanged)
    Q_PROPERTY(bool showPrivacy READ showPrivacy WRITE setShowPrivacy NOTIFY showPrivacyChanged)
    Q_PROPERTY(
        bool showBluetooth READ showBluetooth WRITE setShowBluetooth NOTIFY showBluetoothChanged)

public:
    static constexpr auto hiddenTabsKey = "fenlo.hiddenTabs";
    static constexpr auto openDelayKey = "fenlo.openDelay";
    static constexpr auto hapticsKey = "fenlo.haptics";
    static constexpr auto showMediaKey = "fenlo.showMedia";
    static constexpr auto showChargeKey = "fenlo.showCharge";
    static constexpr auto showVolumeKey = "fenlo.showVolume";
    static constexpr auto showBrightnessKey = "fenlo.showBrightness";
    static constexpr auto animateIndicatorKey = "fenlo.animateIndicator";
    static constexpr auto clockAsideKey = "fenlo.clockAside";
    static constexpr auto hideOverFullScreenKey = "fenlo.hideOverFullScreen";
    static constexpr auto showPrivacyKey = "fenlo.showPrivacy";
    static constexpr auto showBluetoothKey = "fenlo.showBluetooth";
    // The longest stored open delay taken, in seconds; the window offers up to 0.5.
    static constexpr double maxOpenDelay = 5.0;

    // Reads every key once; writes nothing. The store must outlive this object.
    explicit AppSettings(QSettings &store, QObject *parent = nullptr);

    QSet<QString> hiddenTabs() const { return m_hiddenTabs; }
    bool isHidden(FenloTab tab) const { return m_hiddenTabs.contains(FenloTabs::rawValue(tab)); }
    void setHiddenTabs(const QSet<QString> &tabs);

    double openDelay() const { return m_openDelay; }
    void setOpenDelay(double seconds);

    bool haptics() const { return m_haptics; }
    void setHaptics(bool on);
    bool showMediaIndicator() const { return m_showMediaIndicator; }
    void setShowMediaIndicator(bool on);
    bool showChargeNotice() const { return m_showChargeNotice; }
    void setShowChargeNotice(bool on);
    bool showVolumeHUD() const { return m_showVolumeHUD; }
    void setShowVolumeHUD(bool on);
    bool showBrightnessHUD() const { return m_showBrightnessHUD; }
    void setShowBrightnessHUD(bool on);
    bool animateIndicator() const { return m_animateIndicator; }
    void setAnimateIndicator(bool on);
    // Whether the desktop's top-bar clock moves aside from under the notch, where it can.
    bool clockAside() const { return m_clockAside; }
    void setClockAside(bool on);
    // Whether the notch gets out of the way of a full-screen window, where the desktop tells.
    bool hideOverFullScreen() const { return m_hideOverFullScreen; }
    void setHideOverFullScreen(bool on);
    // Microphone and camera in use: watched and shown only while on.
    bool showPrivacy() const { return m_showPrivacy; }
    void setShowPrivacy(bool on);
    // Bluetooth devices coming, going and running low: watched and shown only while on.
    bool showBluetooth() const { return m_showBluetooth; }
    void setShowBluetooth(bool on);

    // The tabs of the tab bar, in their fixed order; never empty (music when all are hidden).
    QList<FenloTab> visibleTabs() const;
    QStringList visibleTabIds() const;
    // The tab whose content shows while the panel state holds `tab`.
    FenloTab activeTab(FenloTab tab) const;

signals:
    void hiddenTabsChanged();
    void openDelayChanged();
    void hapticsChanged();
    void showMediaIndicatorChanged();
    void showChargeNoticeChanged();
    void showVolumeHUDChanged();
    void showBrightnessHUDChanged();
    void animateIndicatorChanged();
    void clockAsideChanged();
    void hideOverFullScreenChanged();
    void showPrivacyChanged();
    void showBluetoothChanged();

private:
    bool readBool(const char *key) const;
    void write(const char *key, const QVariant &value);
    void assignBool(bool &field, bool value, const char *key, void (AppSettings::*changed)());

    QSettings &m_store;
    QSet<QString> m_hiddenTabs;
    double m_openDelay = 0.0;
    bool m_haptics = true;
    bool m_showMediaIndicator = true;
    bool m_showChargeNotice = true;
    bool m_showVolumeHUD = true;
    bool m_showBrightnessHUD = true;
    bool m_animateIndicator = true;
    bool m_clockAside = true;
    bool m_hideOverFullScreen = true;
    bool m_showPrivacy = true;
    bool m_showBluetooth = true;
};
