// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/BatteryService.h"

#include "platform/PowerSources.h"
#include "platform/Timers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns power source descriptions into a battery level, a charging flag and a plugged flag, and
// signals what changed. start() takes a first reading, then has refresh() run on the source's
// change signal or, if watching is refused, on a repeating timer. refresh() compares each new
// reading with the last one held, and also raises a charge notice that a timer or unplugging takes
// down.
std::optional<qint64> integerAt(const QVariantMap &description, const char *key)
{
    const QVariant value = description.value(QLatin1String(key));
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // Capped first, since a count above the signed maximum would otherwise turn negative.
        return qint64(std::min(value.toULongLong(), quint64(std::numeric_limits<qint64>::max())));
    default:
        return std::nullopt;
    }
}

} // namespace

BatteryService::Reading BatteryService::readingFrom(const QList<QVariantMap> &descriptions)
{
    Reading reading;
    for (const QVariantMap &description : descriptions) {
        const QVariant type = description.value(QStringLiteral("Type"));
        if (type.metaType().id() != QMetaType::QString ||
            type.toString() != QLatin1String("InternalBattery"))
            continue;
        const qint64 current = integerAt(description, "Current Capacity").value_or(0);
        // A missing maximum counts as 100, so a current of 47 is 47 percent; a maximum of zero or
        // less skips the division and takes the current count as the percentage.
        const qint64 max = integerAt(description, "Max Capacity").value_or(100);
        // Outside counts may be any 64-bit value: the percentage is kept to 0...100 while
        // still a double, as converting one beyond qint64 back is undefined. std::round
        // takes halves away from zero (99.5 gives 100).
        const double percent = max > 0 ? double(current) / double(max) * 100.0 : double(current);
        reading.level = qint64(std::round(std::clamp(percent, 0.0, 100.0)));
        const QVariant charging = description.value(QStringLiteral("Is Charging"));
        // The type is checked because toBool() would also accept a non-empty string such as "yes".
        reading.charging = charging.metaType().id() == QMetaType::Bool && charging.toBool();
        const QVariant state = description.value(QStringLiteral("Power Source State"));
        reading.plugged = state.metaType().id() == QMetaType::QString &&
                          state.toString() == QLatin1String("AC Power");
    }
    return reading;
}

BatteryService::BatteryService(PowerSources &sources, TimerSource &timers, QObject *parent)
    : QObject(parent), m_sources(sources), m_timers(timers)
{
}

BatteryService::~BatteryService() = default;

void BatteryService::start()
{
    refresh();
    // A repeated start() only refreshes; it adds no second connection or timer.
    if (m_watching || m_poll)
        return;
    if (m_sources.watch()) {
        m_watching = true;
        connect(&m_sources, &PowerSources::changed, this, &BatteryService::refresh);
        return;
    }
    m_poll = m_timers.startRepeating(pollSeconds, pollSeconds / 10, [this] { refresh(); });
}

void BatteryService::refresh()
{
    const auto descriptions = m_sources.descriptions();
    // Without descriptions the last state stays, and this does not count as the first reading.
    if (!descriptions)
        return;
    const Reading reading = readingFrom(*descriptions);
    // The charger has just gone in: only after the first reading, and only with a battery.
    const bool raise = m_loadedOnce && reading.plugged && !m_pluggedIn && reading.level;
    m_loadedOnce = true;

    if (reading.level != m_level) {
        // Stored before the signal, so a directly connected slot reads the new level; the charging
        // and plugged members may still be the old ones then.
        m_level = reading.level;
        emit levelChanged();
    }
    if (reading.charging != m_charging) {
        m_charging = reading.charging;
        emit chargingChanged();
    }
    if (reading.plugged != m_pluggedIn) {
        m_pluggedIn = reading.plugged;
        emit pluggedInChanged();
    }

    if (raise) {
        // Ties the timer to its own notice: after a quick unplug and replug the token goes from 1
        // to 2, and the first timer leaves the second notice alone.
        const qint64 token = ++m_noticeToken;
        setShowChargeNotice(true);
        m_timers.after(noticeSeconds, this, [this, token] {
            if (m_noticeToken == token)
                setShowChargeNotice(false);
        });
    } else if (!reading.plugged && m_showChargeNotice) {
        setShowChargeNotice(false);
    }
}

void BatteryService::setShowChargeNotice(bool show)
{
    if (m_showChargeNotice == show)
        return;
    m_showChargeNotice = show;
    emit showChargeNoticeChanged();
}
