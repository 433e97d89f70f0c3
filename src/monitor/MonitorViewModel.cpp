#include "monitor/MonitorViewModel.h"

#include "app/AppSettings.h"
#include "common/OutsideText.h"
#include "monitor/ResourceMonitor.h"
#include "notch/NotchState.h"
#include "shelf/FileIconProvider.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    return QCoreApplication::translate("MonitorView", text);
}

// printf's "%.Nf" in the C locale, whatever the user's locale: the point is the decimal mark in
// both languages.
QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

const QColor red{0xff, 0x45, 0x3a};
const QColor orange{0xff, 0x9f, 0x0a};
const QColor green{0x30, 0xd1, 0x58};

} // namespace

namespace MonitorViewRules {

double fraction(double value)
{
    if (!(value > 0)) // NaN too
        return 0;
    return std::min(value, 1.0);
}

QColor levelColor(double value)
{
    const double level = fraction(value);
    if (level > 0.85)
        return red;
    if (level > 0.6)
        return orange;
    return green;
}

QString cpuGaugeText(double percent)
{
    return fixed(percent, 0) + QLatin1Char('%');
}

QString memoryGaugeText(double usedGB, double totalGB)
{
    return viewText(QT_TRANSLATE_NOOP("MonitorView", "%1 of %2 GB"))
        .arg(fixed(usedGB, 1), fixed(totalGB, 0));
}

double memoryFraction(double usedGB, double totalGB)
{
    return totalGB > 0 ? fraction(usedGB / totalGB) : 0.0;
}

QString cpuText(double percent)
{
    return fixed(percent, 1) + QLatin1Char('%');
}

QString memoryLabel(double megabytes)
{
    if (megabytes < 1024)
        return fixed(megabytes, 0) + QStringLiteral(" MB");
    return fixed(megabytes / 1024, 1) + QStringLiteral(" GB");
}

QString iconSource(const QString &icon)
{
    if (icon.isEmpty())
        return {};
    if (icon.startsWith(QLatin1Char('/')))
        return QFileInfo(icon).isFile() ? FileIcons::source(icon) : QString();
    return FileIcons::hasIcon(icon) ? FileIcons::source(icon) : QString();
}

} // namespace MonitorViewRules

MonitorViewModel::MonitorViewModel(ResourceMonitor &monitor, NotchState &state,
                                   AppSettings &settings, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_state(state), m_settings(settings)
{
    connect(&monitor, &ResourceMonitor::cpuPercentChanged, this, &MonitorViewModel::changed);
    connect(&monitor, &ResourceMonitor::memoryUsedGBChanged, this, &MonitorViewModel::changed);
    connect(&monitor, &ResourceMonitor::sortChanged, this, &MonitorViewModel::sortChanged);
    connect(&monitor, &ResourceMonitor::rowsChanged, this, &MonitorViewModel::rowsChanged);
    connect(&monitor, &ResourceMonitor::loadedChanged, this, &MonitorViewModel::rowsChanged);
    connect(&state, &NotchState::expandedChanged, this, &MonitorViewModel::follow);
    connect(&state, &NotchState::tabChanged, this, &MonitorViewModel::follow);
    connect(&settings, &AppSettings::hiddenTabsChanged, this, &MonitorViewModel::follow);
    follow();
}

void MonitorViewModel::follow()
{
    const bool showing =
        m_state.expanded() && m_settings.activeTab(m_state.tab()) == FenloTab::monitor;
    if (showing == m_showing)
        return;
    m_showing = showing;
    if (showing)
        m_monitor.refresh();
}

QString MonitorViewModel::cpuTitle() const
{
    return QStringLiteral("CPU");
}

QString MonitorViewModel::memoryTitle() const
{
    return viewText(QT_TRANSLATE_NOOP("MonitorView", "Memory"));
}

QString MonitorViewModel::cpuValueText() const
{
    return MonitorViewRules::cpuGaugeText(m_monitor.cpuPercent());
}

QString MonitorViewModel::memoryValueText() const
{
    return MonitorViewRules::memoryGaugeText(m_monitor.memoryUsedGB(), m_monitor.memoryTotalGB());
}

double MonitorViewModel::cpuFraction() const
{
    return MonitorViewRules::fraction(m_monitor.cpuPercent() / 100);
}

double MonitorViewModel::memoryFraction() const
{
    return MonitorViewRules::memoryFraction(m_monitor.memoryUsedGB(), m_monitor.memoryTotalGB());
}

QColor MonitorViewModel::cpuColor() const
{
    return MonitorViewRules::levelColor(cpuFraction());
}

QColor MonitorViewModel::memoryColor() const
{
    return MonitorViewRules::levelColor(memoryFraction());
}

QString MonitorViewModel::headerText() const
{
    return viewText(QT_TRANSLATE_NOOP("MonitorView", "Top processes"));
}

QVariantList MonitorViewModel::sortButtons() const
{
    QVariantList buttons;
    for (const auto &[key, sort, title] :
         {std::tuple{"cpu", ProcessSort::cpu, cpuTitle()},
          std::tuple{"memory", ProcessSort::memory, memoryTitle()}}) {
        buttons.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("title"), title},
            {QStringLiteral("help"),
             viewText(QT_TRANSLATE_NOOP("MonitorView", "Sort by %1")).arg(title)},
            {QStringLiteral("selected"), m_monitor.sort() == sort},
        });
    }
    return buttons;
}

QVariantList MonitorViewModel::rows() const
{
    QVariantList list;
    for (const ProcessRow &row : m_monitor.rows()) {
        const QString name = OutsideText::oneLine(row.name);
        list.append(QVariantMap{
            {QStringLiteral("pid"), row.pid},
            {QStringLiteral("name"), name},
            {QStringLiteral("cpuText"), MonitorViewRules::cpuText(row.cpu)},
            {QStringLiteral("memoryText"), MonitorViewRules::memoryLabel(row.memoryMB)},
            {QStringLiteral("iconSource"), MonitorViewRules::iconSource(row.icon)},
            {QStringLiteral("isApp"), row.isApp},
            {QStringLiteral("quitHelp"),
             viewText(QT_TRANSLATE_NOOP("MonitorView", "Quit %1")).arg(name)},
        });
    }
    return list;
}

bool MonitorViewModel::showsRows() const
{
    return !m_monitor.rows().isEmpty();
}

QString MonitorViewModel::hintText() const
{
    if (!m_monitor.rows().isEmpty())
        return {};
    return m_monitor.loaded()
               ? viewText(QT_TRANSLATE_NOOP("MonitorView", "Couldn't read the process list."))
               : viewText(QT_TRANSLATE_NOOP("MonitorView", "Measuring…"));
}

void MonitorViewModel::setSort(const QString &key)
{
    if (key == QLatin1String("cpu"))
        m_monitor.setSort(ProcessSort::cpu);
    else if (key == QLatin1String("memory"))
        m_monitor.setSort(ProcessSort::memory);
}

void MonitorViewModel::quit(int pid)
{
    m_monitor.quit(pid);
}
