// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/FenloTab.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppSettings;
class BatteryService;
class CountdownTimer;
class MusicService;
class NotchState;
class PrivacyService;

namespace ExpandedViewRules {

// Abbreviated weekday, day and abbreviated month, in the order and words of `locale`
// ("Wed, Dec 16" in the US, "Wed 16 Dec" in Britain, "mié, 16 dic" in Spain).
QString statusDate(const QDate &date, const QLocale &locale);

// A tab button's look: full white with a faint capsule when it is the tab shown.
struct TabLook
{
    double foregroundOpacity;
    double capsuleOpacity;
};
TabLook tabLook(bool isActive);

// "Microphone: parecord, Firefox": what a header dot lists, in the user's language; a program
// that could not be named is "a program".
QString usersText(const char *device, const QStringList &users);

} // namespace ExpandedViewRules

// What the open panel's top strip and content frame show.
class ExpandedViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QString activeTabId READ activeTabId NOTIFY tabsChanged)
    Q_PROPERTY(QString activeTabTitle READ activeTabTitle NOTIFY tabsChanged)
    Q_PROPERTY(QString activeTabSymbol READ activeTabSymbol NOTIFY tabsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY statusChanged)
    Q_PROPERTY(bool statusIsCountdown READ statusIsCountdown NOTIFY statusChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY tintChanged)
    Q_PROPERTY(QString batteryText READ batteryText NOTIFY batteryChanged)
    Q_PROPERTY(QString batterySymbol READ batterySymbol NOTIFY batteryChanged)
    Q_PROPERTY(QColor batteryColor READ batteryColor NOTIFY batteryChanged)
    Q_PROPERTY(bool showsTint READ showsTint NOTIFY tintChanged)
    Q_PROPERTY(bool microphoneInUse READ microphoneInUse NOTIFY privacyChanged)
    Q_PROPERTY(bool cameraInUse READ cameraInUse NOTIFY privacyChanged)
    Q_PROPERTY(QString microphoneText READ microphoneText NOTIFY privacyChanged)
    Q_PROPERTY(QString cameraText READ cameraText NOTIFY privacyChanged)
    Q_PROPERTY(QColor microphoneColor READ microphoneColor CONSTANT)
    Q_PROPERTY(QColor cameraColor READ cameraColor CONSTANT)

public:
    // `music` may be absent (tests of the tab bar alone).
    ExpandedViewModel(NotchState &state, AppSettings &settings, MusicService *music = nullptr,
                      BatteryService *battery = nullptr, CountdownTimer *countdown = nullptr,
                      QObject *parent = nullptr);

    // Tab buttons in bar order: id, symbol, title, active, foregroundOpacity, capsuleOpacity.
    QVariantList tabs() const;
    QString activeTabId() const;
    QString activeTabTitle() const;
    QString activeTabSymbol() const;

    // The date, read when the panel opens; while the countdown runs, its time and symbol.
    QString statusText() const;
    QString statusSymbol() const;
    bool statusIsCountdown() const;

    // The cover's colour washes the music tab's background.
    bool showsTint() const;
    QColor tint() const;

    // "85%" with a bolt in green on the charger, a battery in soft white off it; empty text
    // on a machine without a battery.
    QString batteryText() const;
    QString batterySymbol() const;
    QColor batteryColor() const;

    // A dot for each device in use, whose tooltip names the programs.
    void setPrivacy(PrivacyService *privacy);
    bool microphoneInUse() const;
    bool cameraInUse() const;
    QString microphoneText() const;
    QString cameraText() const;
    QColor microphoneColor() const;
    QColor cameraColor() const;

    Q_INVOKABLE void selectTab(const QString &id);

    // Where today's date and the locale come from; tests fix both.
    void setCalendar(std::function<QDate()> today, const QLocale &locale);

signals:
    void tabsChanged();
    void statusChanged();
    void tintChanged();
    void batteryChanged();
    void privacyChanged();

private:
    FenloTab active() const;
    void refreshStatus();

    NotchState &m_state;
    AppSettings &m_settings;
    MusicService *m_music;
    BatteryService *m_battery;
    CountdownTimer *m_countdown;
    PrivacyService *m_privacy = nullptr;
    std::function<QDate()> m_today = &QDate::currentDate;
    QLocale m_locale = QLocale::system();
    QString m_statusText;
};
