// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/MonitorViewModel.h"

#include "app/AppSettings.h"
#include "common/OutsideText.h"
#include "monitor/ResourceMonitor.h"
#include "notch/NotchState.h"
#include "shelf/FileIconProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    // The context here must match the one in the QT_TRANSLATE_NOOP marks at the callers, which let
    // the translation tools find strings that reach this call only as a variable.
    return QCoreApplication::translate("MonitorView", text);
}

// printf's "%.Nf" in the C locale, whatever the user's locale: the point is the decimal mark in
// both languages.
QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    // The largest double has 309 digits before the point, so any finite value fits with its sign
    // and the few decimals asked for here.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    // to_chars writes no terminating null, so the length has to come from the end pointer it
    // returns.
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

// The value is clamped first, so NaN and negatives come out green and anything above 1 red. Both
// limits are strict: exactly 0.85 is still orange and exactly 0.6 still green.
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
    // Both figures go into one arg() call, which fills the places in a single pass; a translation
    // may therefore swap %1 and %2.
    return viewText(QT_TRANSLATE_NOOP("MonitorView", "%1 of %2 GB"))
        .arg(fixed(usedGB, 1), fixed(totalGB, 0));
}

double memoryFraction(double usedGB, double totalGB)
{
    // The test keeps a total of zero, as before a first reading, from being divided by; a NaN
    // total fails it too and gives 0.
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
    // For example 1536 becomes 1536 / 1024 = 1.5, shown as "1.5 GB".
    return fixed(megabytes / 1024, 1) + QStringLiteral(" GB");
}

QString iconSource(const QString &icon)
{
    if (icon.isEmpty())
        return {};
    // An absolute path counts only while it names an existing file; anything else is looked up as
    // an icon name. Either way an icon that can't be found gives the empty source.
    if (icon.startsWith(QLatin1Char('/')))
        return QFileInfo(icon).isFile() ? FileIcons::source(icon) : QString();
    return FileIcons::hasIcon(icon) ? FileIcons::source(icon) : QString();
}

} // namespace MonitorViewRules

ProcessListModel::ProcessListModel(QObject *parent) : QAbstractListModel(parent) {}

int ProcessListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, so a valid parent, which would be a row
    // itself, has none.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ProcessListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and nested indices, so the at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Shown &shown = m_shown.at(index.row());
    const ProcessRow &row = shown.row;
    switch (role) {
    case pidRole:
        return row.pid;
    case nameRole:
        return shown.name;
    case cpuTextRole:
        return MonitorViewRules::cpuText(row.cpu);
    case memoryTextRole:
        return MonitorViewRules::memoryLabel(row.memoryMB);
    case iconSourceRole:
        return shown.iconSource;
    case isAppRole:
        // Joins two conditions, so a held row whose process has left the sample stops counting as
        // an app. update() compares this same expression to decide whether the role changed; keep
        // the two alike.
        return row.isApp && shown.listed;
    case quitHelpRole:
        return viewText(QT_TRANSLATE_NOOP("MonitorView", "Quit %1")).arg(shown.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProcessListModel::roleNames() const
{
    // The view binds to these names, so renaming one here means changing the view as well.
    return {{pidRole, "pid"},
            {nameRole, "name"},
            {cpuTextRole, "cpuText"},
            {memoryTextRole, "memoryText"},
            {iconSourceRole, "iconSource"},
            {isAppRole, "isApp"},
            {quitHelpRole, "quitHelp"}};
}

QList<qint32> ProcessListModel::pids() const
{
    QList<qint32> pids;
    for (const Shown &shown : m_shown)
        pids.append(shown.row.pid);
    return pids;
}

// Stores the sample in m_latest even while the rows are held, because setHeld() later catches up
// from there without a new sample. When not held, or with nothing shown, it applies the sample at
// once.
void ProcessListModel::setRows(const QList<ProcessRow> &rows)
{
    // A pid names one row; a listing that repeats one keeps its first.
    m_latest.clear();
    QSet<qint32> seen;
    for (const ProcessRow &row : rows)
        if (!seen.contains(row.pid)) {
            seen.insert(row.pid);
            m_latest.append(row);
        }
    // Nothing shown is nothing to hold still.
    if (!m_held || m_shown.isEmpty()) {
        catchUp();
        return;
    }
    // Held rows keep their places, so each is looked up by pid in the new sample. One that is gone
    // gets its own row back with listed false, which leaves its figures alone and can change only
    // isAppRole. New processes wait for catchUp().
    for (int i = 0; i < m_shown.size(); ++i) {
        const qint32 pid = m_shown.at(i).row.pid;
        const auto latest = std::find_if(m_latest.cbegin(), m_latest.cend(),
                                         [pid](const ProcessRow &row) { return row.pid == pid; });
        if (latest != m_latest.cend())
            update(i, *latest, true);
        else
            update(i, m_shown.at(i).row, false);
    }
}

void ProcessListModel::setHeld(bool held)
{
    if (held == m_held)
        return;
    // The flag alone freezes the rows from the next sample on; letting go applies whatever came in
    // meanwhile.
    m_held = held;
    if (!held)
        catchUp();
}

// Removes what is gone, then builds the new order from the top, so that after step i the first i +
// 1 rows match m_latest. Shown A, B, C with latest C, D, A: B goes, C moves to the front, D is
// inserted at 1, and A already stands at 2. Unique pids in m_latest, ensured by setRows(), are
// what make this end with equal lists.
void ProcessListModel::catchUp()
{
    QSet<qint32> latestPids;
    for (const ProcessRow &row : std::as_const(m_latest))
        latestPids.insert(row.pid);
    // From the end, so that the indices still to look at hold.
    for (int i = int(m_shown.size()) - 1; i >= 0; --i) {
        if (latestPids.contains(m_shown.at(i).row.pid))
            continue;
        // Every change to m_shown sits between its begin and end call and touches one row, so that
        // attached views can follow it and keep the items of the other rows.
        beginRemoveRows({}, i, i);
        m_shown.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < m_latest.size(); ++i) {
        const ProcessRow &row = m_latest.at(i);
        int at = -1;
        // Rows before i are already settled, so the search starts at i, and a match is at i or
        // below it.
        for (int j = i; j < m_shown.size() && at < 0; ++j)
            if (m_shown.at(j).row.pid == row.pid)
                at = j;
        if (at < 0) {
            // A new row gets its display name and icon worked out here; later samples redo them in
            // update() only when their source changes.
            beginInsertRows({}, i, i);
            m_shown.insert(i, Shown{row, OutsideText::oneLine(row.name),
                                    MonitorViewRules::iconSource(row.icon), true});
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The row moves up only, as at is greater than i. For a move down, beginMoveRows()
            // would need a destination one past the final index, unlike QList::move().
            beginMoveRows({}, at, at, {}, i);
            m_shown.move(at, i);
            endMoveRows();
        }
        // A row that kept or changed its place still needs the new figures; by now it stands at i,
        // the index update() reports.
        update(i, row, true);
    }
}

// Collects the roles that differ before the old row is overwritten, then reports just those.
// setRows() may pass the shown row itself, in which case no figure differs and the assignment is
// to itself.
void ProcessListModel::update(int index, const ProcessRow &row, bool listed)
{
    Shown &shown = m_shown[index];
    QList<int> roles;
    if (row.name != shown.row.name) {
        // The tooltip for quitting contains the name, so both roles change together.
        shown.name = OutsideText::oneLine(row.name);
        roles << nameRole << quitHelpRole;
    }
    if (row.cpu != shown.row.cpu)
        roles << cpuTextRole;
    if (row.memoryMB != shown.row.memoryMB)
        roles << memoryTextRole;
    if (row.icon != shown.row.icon) {
        // Looking up an icon can touch the file system, so it is repeated only when the icon
        // itself changes.
        shown.iconSource = MonitorViewRules::iconSource(row.icon);
        roles << iconSourceRole;
    }
    if ((row.isApp && listed) != (shown.row.isApp && shown.listed))
        roles << isAppRole;
    shown.row = row;
    shown.listed = listed;
    // An empty role list in dataChanged would mean that every role changed, so nothing is emitted
    // when nothing differs.
    if (!roles.isEmpty())
        emit dataChanged(this->index(index), this->index(index), roles);
}

MonitorViewModel::MonitorViewModel(ResourceMonitor &monitor, NotchState &state,
                                   AppSettings &settings, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_state(state), m_settings(settings)
{
    connect(&monitor, &ResourceMonitor::cpuPercentChanged, this, &MonitorViewModel::changed);
    connect(&monitor, &ResourceMonitor::memoryUsedGBChanged, this, &MonitorViewModel::changed);
    connect(&monitor, &ResourceMonitor::sortChanged, this, &MonitorViewModel::sortChanged);
    m_rows.setRows(monitor.rows());
    // The model takes the new rows before rowsChanged goes out, because showsRows() and hintText()
    // read the model when they are asked again.
    connect(&monitor, &ResourceMonitor::rowsChanged, this, [this] {
        m_rows.setRows(m_monitor.rows());
        emit rowsChanged();
    });
    // The hint depends on loaded() as well as on the rows, so this change has to refresh it even
    // when the rows stay empty.
    connect(&monitor, &ResourceMonitor::loadedChanged, this, &MonitorViewModel::rowsChanged);
    connect(&state, &NotchState::expandedChanged, this, &MonitorViewModel::follow);
    connect(&state, &NotchState::tabChanged, this, &MonitorViewModel::follow);
    connect(&settings, &AppSettings::hiddenTabsChanged, this, &MonitorViewModel::follow);
    // Covers a panel that is already open on this tab, for which no change signal would come.
    follow();
}

// Acts only when the tab comes into or goes out of view, so unrelated changes of state request no
// extra sample. Going out of view also lets the rows go, so that a hold can't outlast the view
// that set it.
void MonitorViewModel::follow()
{
    const bool showing =
        m_state.expanded() && m_settings.activeTab(m_state.tab()) == FenloTab::monitor;
    if (showing == m_showing)
        return;
    m_showing = showing;
    if (showing)
        m_monitor.refresh();
    else
        setPointerOverRows(false);
}

void MonitorViewModel::setPointerOverRows(bool over)
{
    if (over == m_rows.held())
        return;
    m_rows.setHeld(over);
    emit pointerOverRowsChanged();
    // Letting go can remove the last held row or bring in the first new ones, which changes
    // showsRows() and hintText().
    emit rowsChanged();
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
    // The monitor reports percent, the gauge wants 0 to 1: 37.4 becomes 0.374.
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

// Builds the list afresh on each read, so that selected reflects the monitor's current sort. The
// keys are the strings setSort() accepts and must stay in step with it.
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

// By the rows shown, which may be held ones when the latest sample has none.
bool MonitorViewModel::showsRows() const
{
    return m_rows.rowCount() > 0;
}

QString MonitorViewModel::hintText() const
{
    // Held rows still on show keep the hint away even if the latest sample was empty.
    if (showsRows())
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
