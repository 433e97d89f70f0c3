// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PowerSources;
class RepeatingTimer;
class TimerSource;

// The internal battery's level and power state, and a 4 s notice when the charger goes in.
// The system tells of each change (the charger going in or out, the battery starting or
// stopping to charge), and the level is shown only in that notice, read as it rises; where the
// system cannot tell, the service looks every pollSeconds itself.
class BatteryService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")

public:
    static constexpr double noticeSeconds = 4;
    static constexpr double pollSeconds = 30;

    struct Reading
    {
        std::optional<qint64> level;
        bool charging = false;
        bool plugged = false;
        bool operator==(const Reading &) const = default;
    };
    // The last internal battery in the list decides; no battery gives no level.
    static Reading readingFrom(const QList<QVariantMap> &descriptions);

    BatteryService(PowerSources &sources, TimerSource &timers, QObject *parent = nullptr);
    ~BatteryService() override;

    std::optional<qint64> level() const { return m_level; }
    bool charging() const { return m_charging; }
    bool pluggedIn() const { return m_pluggedIn; }
    bool showChargeNotice() const { return m_showChargeNotice; }
    // Whether the system tells of changes; until start() and where it cannot, the service
    // looks by itself.
    bool isWatching() const { return m_watching; }

    void start();
    void refresh();

signals:
    void levelChanged();
    void chargingChanged();
    void pluggedInChanged();
    void showChargeNoticeChanged();

private:
    void setShowChargeNotice(bool show);

    PowerSources &m_sources;
    TimerSource &m_timers;
    std::optional<qint64> m_level;
    bool m_charging = false;
    bool m_pluggedIn = false;
    bool m_showChargeNotice = false;
    bool m_loadedOnce = false;
    qint64 m_noticeToken = 0;
    bool m_watching = false;
    std::unique_ptr<RepeatingTimer> m_poll;
};
