// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

#include <memory>
#include <optional>

// The inks a tray asks its icons to draw with.
struct TrayColors
{
    QColor normal;
    QColor error;
    QColor warning;
    QColor success;

    bool operator==(const TrayColors &) const = default;
};

// What the desktop's tray tells its items about how it draws them.
class TrayHints
{
public:
    virtual ~TrayHints() = default;
    // The inks a tray that docks items as windows asks for (it cannot recolour them); none
    // when there is no such tray or it names none.
    virtual std::optional<TrayColors> colors() const = 0;
};

std::unique_ptr<TrayHints> createSystemTrayHints();
