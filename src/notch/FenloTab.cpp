// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/FenloTab.h"

#include <QCoreApplication>

namespace {

// Keeps what is fixed about each tab in one table, from which the list of tabs, the raw values,
// the titles and the symbols are all read. Going from a tab to its row is a plain index; going
// back from a raw value is a search.
struct TabInfo
{
    FenloTab tab;
    const char *raw;
    const char *title;
    const char *symbol;
};

// The rows must stand in the order of the enum, since info() uses the enum's value as the index. A
// new tab needs its row at the same position.
constexpr TabInfo kTabs[] = {
    {FenloTab::music, "music", QT_TRANSLATE_NOOP("FenloTab", "Music"), "music.note"},
    {FenloTab::files, "files", QT_TRANSLATE_NOOP("FenloTab", "Files"), "tray.full"},
    {FenloTab::calendar, "calendar", QT_TRANSLATE_NOOP("FenloTab", "Calendar"), "calendar"},
    {FenloTab::notes, "notes", QT_TRANSLATE_NOOP("FenloTab", "Notes and timer"), "note.text"},
    {FenloTab::clipboard, "clipboard", QT_TRANSLATE_NOOP("FenloTab", "Clipboard"),
     "doc.on.clipboard"},
    {FenloTab::monitor, "monitor", QT_TRANSLATE_NOOP("FenloTab", "Resource monitor"), "cpu"},
};

const TabInfo &info(FenloTab tab)
{
    return kTabs[static_cast<int>(tab)];
}

} // namespace

namespace FenloTabs {

const QList<FenloTab> &allCases()
{
    static const QList<FenloTab> cases = [] {
        QList<FenloTab> list;
        for (const auto &entry : kTabs)
            list.append(entry.tab);
        return list;
    }();
    return cases;
}

QString rawValue(FenloTab tab)
{
    return QString::fromLatin1(info(tab).raw);
}

std::optional<FenloTab> fromRawValue(const QString &raw)
{
    for (const auto &entry : kTabs) {
        if (raw == QLatin1String(entry.raw))
            return entry.tab;
    }
    return std::nullopt;
}

QString title(FenloTab tab)
{
    // The context must match the one marked in the table, or the translation is not found and the
    // English title comes back.
    return QCoreApplication::translate("FenloTab", info(tab).title);
}

QString symbolName(FenloTab tab)
{
    return QString::fromLatin1(info(tab).symbol);
}

} // namespace FenloTabs
