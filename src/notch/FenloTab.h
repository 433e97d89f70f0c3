// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The six tabs of the open panel, in their fixed order (tab bar and settings list).
enum class FenloTab
{
    music,
    files,
    calendar,
    notes,
    clipboard,
    monitor
};

namespace FenloTabs {

const QList<FenloTab> &allCases();

// The stored raw value, also the tab's identity in lists ("music", "files", ...).
QString rawValue(FenloTab tab);
inline QString id(FenloTab tab)
{
    return rawValue(tab);
}

// Exact, case-sensitive match of a raw value; anything else is no tab.
std::optional<FenloTab> fromRawValue(const QString &raw);

// The title in the current language, looked up on every read.
QString title(FenloTab tab);

// The name of the symbol that stands for the tab in the tab bar.
QString symbolName(FenloTab tab);

} // namespace FenloTabs

Q_DECLARE_METATYPE(FenloTab)
