// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/ExpandedViewModel.h"

#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/CompactViewModel.h"
#include "indicators/PrivacyService.h"
#include "media/MusicService.h"
#include "notch/NotchState.h"
#include "shelf/CountdownTimer.h"

#include <QCoreApplication>

namespace ExpandedViewRules {

// Picks a pattern by language, then lets the locale supply the names. Spanish and German have
// fixed patterns; other languages take only the order of month and day from the locale's short
// date, not its separators or its year.
QString statusDate(const QDate &date, const QLocale &locale)
{
    QString pattern;
    switch (locale.language()) {
    case QLocale::Spanish:
        pattern = QStringLiteral("ddd, d MMM");
        break;
    case QLocale::German:
        pattern = QStringLiteral("ddd, d. MMM");
        break;
    default: {
        // Elsewhere follow the locale's own short date: month first, or day first.
        const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
        // The first M is compared with the first d: "M/d/yy" gives 0 < 2, so the month leads,
        // while "dd/MM/yyyy" gives 3 < 0, which is false, so the day leads.
        const bool monthFirst =
            shortFormat.indexOf(QLatin1Char('M')) < shortFormat.indexOf(QLatin1Char('d'));
        pattern = monthFirst ? QStringLiteral("ddd, MMM d") : QStringLiteral("ddd d MMM");
    }
    }
    QString text = locale.toString(date, pattern);
    // Some locales end abbreviations with a full stop; the strip is tight enough without.
    text.remove(QLatin1Char('.'));
    return text;
}

TabLook tabLook(bool isActive)
{
    return isActive ? TabLook{1.0, 0.18} : TabLook{0.55, 0.0};
}

// `device` is an untranslated source text that is looked up here at run time, so callers mark it
// with QT_TRANSLATE_NOOP under the same "ExpandedView" context used below.
QString usersText(const char *device, const QStringList &users)
{
    QStringList names;
    for (const QString &user : users)
        names.append(user.isEmpty() ? QCoreApplication::translate("ExpandedView", "a program")
                                    : user);
    // Both values go into one arg() call, which fills the places in a single pass: a program name
    // that itself contains "%1" stays as it is.
    return QCoreApplication::translate("ExpandedView", "%1: %2")
        .arg(QCoreApplication::translate("ExpandedView", device), names.join(QStringLiteral(", ")));
}

} // namespace ExpandedViewRules

void ExpandedViewModel::setPrivacy(PrivacyService *privacy)
{
    // Setting the same service again must stop here, or its signals would be connected a second
    // time.
    if (privacy == m_privacy)
        return;
    // Drops every connection from the old service to this object, so that it can no longer
    // announce changes for a service that is not read any more. The pointer is only borrowed;
    // passing null detaches it.
    if (m_privacy)
        disconnect(m_privacy, nullptr, this, nullptr);
    m_privacy = privacy;
    if (privacy) {
        connect(privacy, &PrivacyService::microphoneChanged, this,
                &ExpandedViewModel::privacyChanged);
        connect(privacy, &PrivacyService::cameraChanged, this, &ExpandedViewModel::privacyChanged);
    }
    // The new service may already differ from the old one without signalling, so the bound
    // properties are told to read again.
    emit privacyChanged();
}

bool ExpandedViewModel::microphoneInUse() const
{
    return m_privacy && m_privacy->microphoneInUse();
}

bool ExpandedViewModel::cameraInUse() const
{
    return m_privacy && m_privacy->cameraInUse();
}

QString ExpandedViewModel::microphoneText() const
{
    // microphoneInUse() is true only when a service is set, so m_privacy is not null in the first
    // branch. cameraText() relies on the same order.
    return microphoneInUse()
               ? ExpandedViewRules::usersText(QT_TRANSLATE_NOOP("ExpandedView", "Microphone"),
                                              m_privacy->microphoneUsers())
               : QString();
}

QString ExpandedViewModel::cameraText() const
{
    return cameraInUse() ? ExpandedViewRules::usersText(QT_TRANSLATE_NOOP("ExpandedView", "Camera"),
                                                        m_privacy->cameraUsers())
                         : QString();
}

QColor ExpandedViewModel::microphoneColor() const
{
    return CompactViewModel::microphoneOrange;
}

QColor ExpandedViewModel::cameraColor() const
{
    return CompactViewModel::cameraGreen;
}

ExpandedViewModel::ExpandedViewModel(NotchState &state, AppSettings &settings, MusicService *music,
                                     BatteryService *battery, CountdownTimer *countdown,
                                     QObject *parent)
    : QObject(parent), m_state(state), m_settings(settings), m_music(music), m_battery(battery),
      m_countdown(countdown)
{
    if (countdown) {
        connect(countdown, &CountdownTimer::runningChanged, this,
                &ExpandedViewModel::statusChanged);
        // The remaining time shows in the status only while the countdown runs; at other times the
        // date stands there and no signal is needed. Start and stop arrive through runningChanged
        // above.
        connect(countdown, &CountdownTimer::remainingChanged, this, [this] {
            if (statusIsCountdown())
                emit statusChanged();
        });
    }
    if (battery) {
        connect(battery, &BatteryService::levelChanged, this, &ExpandedViewModel::batteryChanged);
        connect(battery, &BatteryService::pluggedInChanged, this,
                &ExpandedViewModel::batteryChanged);
    }
    // The tint depends on which tab is active, so each tabsChanged, whether from the state or from
    // the hidden tabs, also passes on as tintChanged.
    connect(this, &ExpandedViewModel::tabsChanged, this, &ExpandedViewModel::tintChanged);
    if (music)
        connect(music, &MusicService::tintChanged, this, &ExpandedViewModel::tintChanged);
    connect(&state, &NotchState::tabChanged, this, &ExpandedViewModel::tabsChanged);
    connect(&settings, &AppSettings::hiddenTabsChanged, this, &ExpandedViewModel::tabsChanged);
    connect(&state, &NotchState::expandedChanged, this, [this] {
        if (m_state.expanded())
            refreshStatus();
    });
    // Fills the date once now, so that the status has text before the panel first opens.
    refreshStatus();
}

FenloTab ExpandedViewModel::active() const
{
    // The state holds the chosen tab and the settings decide which one that leads to. Everything
    // here that depends on the tab asks this method rather than m_state.tab(), which is why
    // hiddenTabsChanged also raises tabsChanged.
    return m_settings.activeTab(m_state.tab());
}

QVariantList ExpandedViewModel::tabs() const
{
    QVariantList list;
    // Resolved once, so that every entry is compared with the same tab. The list is a snapshot,
    // built afresh at each read.
    const FenloTab shown = active();
    for (FenloTab tab : m_settings.visibleTabs()) {
        const auto look = ExpandedViewRules::tabLook(tab == shown);
        list.append(QVariantMap{
            {QStringLiteral("id"), FenloTabs::id(tab)},
            {QStringLiteral("symbol"), FenloTabs::symbolName(tab)},
            {QStringLiteral("title"), FenloTabs::title(tab)},
            {QStringLiteral("active"), tab == shown},
            {QStringLiteral("foregroundOpacity"), look.foregroundOpacity},
            {QStringLiteral("capsuleOpacity"), look.capsuleOpacity},
        });
    }
    return list;
}

QString ExpandedViewModel::activeTabId() const
{
    return FenloTabs::id(active());
}

QString ExpandedViewModel::activeTabTitle() const
{
    return FenloTabs::title(active());
}

QString ExpandedViewModel::activeTabSymbol() const
{
    return FenloTabs::symbolName(active());
}

bool ExpandedViewModel::statusIsCountdown() const
{
    return m_countdown && m_countdown->running();
}

QString ExpandedViewModel::statusText() const
{
    // The stored date stays in place under a running countdown and shows again as soon as
    // running() turns false.
    return statusIsCountdown() ? m_countdown->label() : m_statusText;
}

QString ExpandedViewModel::statusSymbol() const
{
    return statusIsCountdown() ? QStringLiteral("timer") : QString();
}

bool ExpandedViewModel::showsTint() const
{
    // The last operand asks whether the music service has a tint at all. tint() depends on this
    // check before it dereferences the value.
    return active() == FenloTab::music && m_music && m_music->tint();
}

QColor ExpandedViewModel::tint() const
{
    return showsTint() ? *m_music->tint() : QColor(Qt::transparent);
}

QString ExpandedViewModel::batteryText() const
{
    // Tests that a level exists, not its value, so a level of 0 still reads "0%".
    if (!m_battery || !m_battery->level())
        return {};
    return QString::number(*m_battery->level()) + QLatin1Char('%');
}

QString ExpandedViewModel::batterySymbol() const
{
    // Without a battery service this still names the plain battery; it is the empty batteryText()
    // that tells the two cases apart.
    return m_battery && m_battery->pluggedIn() ? QStringLiteral("bolt.fill")
                                               : QStringLiteral("battery.100");
}

QColor ExpandedViewModel::batteryColor() const
{
    if (m_battery && m_battery->pluggedIn())
        return CompactViewModel::chargingGreen;
    return QColor::fromRgbF(1, 1, 1, 0.7f);
}

// An id that names no tab is ignored. Nothing is emitted here: the change comes back through the
// state's tabChanged.
void ExpandedViewModel::selectTab(const QString &id)
{
    if (const auto tab = FenloTabs::fromRawValue(id))
        m_state.setTab(*tab);
}

// `today` must hold a callable, because it is called at once below and again at each opening; an
// empty std::function would throw. Both members are set before the refresh, which reads them
// together.
void ExpandedViewModel::setCalendar(std::function<QDate()> today, const QLocale &locale)
{
    m_today = std::move(today);
    m_locale = locale;
    refreshStatus();
}

void ExpandedViewModel::refreshStatus()
{
    const QString text = ExpandedViewRules::statusDate(m_today(), m_locale);
    // An unchanged date emits nothing, so reopening the panel on the same day causes no update.
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusChanged();
}
