/*
 * Builds the settings form as grouped check boxes and one combo box, filled from the store once,
 * in the constructor. From then on data flows one way: a user's change goes straight to a setter,
 * and changes made to the store elsewhere are not followed. The login toggle is the exception,
 * since it reads the login item again after each request. Two small mappings sit in between: the
 * set of hidden tabs becomes one on/off value per tab, and a delay in seconds becomes a position
 * in the list of choices.
 */
#include "app/SettingsView.h"

#include "app/AppSettings.h"
#include "platform/LoginItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsBindings {

bool tabEnabled(const AppSettings &settings, FenloTab tab)
{
    return !settings.isHidden(tab);
}

void setTabEnabled(AppSettings &settings, FenloTab tab, bool enabled)
{
    // Edits a copy of the whole set, so the other tabs' entries survive: with A hidden, disabling
    // B stores {A, B}, and enabling A then stores {B}. Repeating a call leaves the set the same.
    QSet<QString> hidden = settings.hiddenTabs();
    if (enabled)
        hidden.remove(FenloTabs::rawValue(tab));
    else
        hidden.insert(FenloTabs::rawValue(tab));
    settings.setHiddenTabs(hidden);
}

const QList<DelayOption> &delayOptions()
{
    // The position in this list is also the combo box index, so reordering changes what an index
    // stores. The titles are only marked here; the constructor translates them with tr().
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
        // Exact comparison: 0.5 gives index 2, while 0.3 matches nothing.
        if (options[i].seconds == seconds)
            return i;
    }
    return std::nullopt;
}

} // namespace SettingsBindings

namespace {

QCheckBox *toggle(const QString &title, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    // Set before the caller connects toggled, so filling the form does not write to the store.
    box->setChecked(on);
    return box;
}

QGroupBox *section(const QString &title, QVBoxLayout *into)
{
    auto *group = new QGroupBox(title);
    into->addWidget(group);
    return group;
}

} // namespace

SettingsView::SettingsView(AppSettings &settings, LoginItem &loginItem, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_loginItem(loginItem),
      m_launchAtLogin(loginItem.isRegistered())
{
    auto *page = new QVBoxLayout(this);
    page->setSpacing(12);

    auto *tabs = new QVBoxLayout(section(tr("Panel tabs"), page));
    for (FenloTab tab : FenloTabs::allCases()) {
        QCheckBox *box =
            toggle(FenloTabs::title(tab), SettingsBindings::tabEnabled(settings, tab), this);
        connect(box, &QCheckBox::toggled, this,
                [this, tab](bool on) { SettingsBindings::setTabEnabled(m_settings, tab, on); });
        tabs->addWidget(box);
    }

    auto *notch = new QFormLayout(section(tr("Notch"), page));
    auto *delay = new QComboBox(this);
    for (const auto &option : SettingsBindings::delayOptions())
        delay->addItem(tr(option.title));
    // An unlisted delay leaves the box with no selection and the stored value untouched.
    delay->setCurrentIndex(SettingsBindings::delayIndex(settings.openDelay()).value_or(-1));
    // activated fires on user choices only, so the setCurrentIndex above saves nothing.
    connect(delay, &QComboBox::activated, this, [this](int index) {
        m_settings.setOpenDelay(SettingsBindings::delayOptions().value(index).seconds);
    });
    notch->addRow(tr("Open on hover"), delay);
    QCheckBox *haptics = toggle(tr("Trackpad haptic feedback on open"), settings.haptics(), this);
    connect(haptics, &QCheckBox::toggled, &settings, &AppSettings::setHaptics);
    notch->addRow(haptics);

    auto *indicators = new QVBoxLayout(section(tr("Indicators while the panel is closed"), page));
    const struct
    {
        QString title;
        bool on;
        void (AppSettings::*set)(bool);
    } switches[] = {
        {tr("Audio playing"), settings.showMediaIndicator(), &AppSettings::setShowMediaIndicator},
        {tr("Animate the audio wave (uses a bit more GPU)"), settings.animateIndicator(),
         &AppSettings::setAnimateIndicator},
        {tr("Charger connected"), settings.showChargeNotice(), &AppSettings::setShowChargeNotice},
        {tr("Volume changes"), settings.showVolumeHUD(), &AppSettings::setShowVolumeHUD},
        {tr("Brightness changes"), settings.showBrightnessHUD(),
         &AppSettings::setShowBrightnessHUD},
    };
    for (const auto &entry : switches) {
        QCheckBox *box = toggle(entry.title, entry.on, this);
        connect(box, &QCheckBox::toggled, &settings, entry.set);
        indicators->addWidget(box);
    }

    auto *general = new QVBoxLayout(section(tr("General"), page));
    m_loginToggle = toggle(tr("Open Fenlo at login"), m_launchAtLogin, this);
    connect(m_loginToggle, &QCheckBox::toggled, this, &SettingsView::setLaunchAtLogin);
    general->addWidget(m_loginToggle);
    page->addStretch();
}

void SettingsView::setLaunchAtLogin(bool on)
{
    m_loginItem.setRegistered(on);
    m_launchAtLogin = m_loginItem.isRegistered();
    if (m_loginToggle->isChecked() != m_launchAtLogin) {
        // Without the blocker, putting the box back would emit toggled and call this method again
        // with the opposite request.
        const QSignalBlocker quiet(m_loginToggle);
        m_loginToggle->setChecked(m_launchAtLogin);
    }
}
