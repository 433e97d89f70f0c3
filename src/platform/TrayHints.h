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
    // True when a StatusNotifierItem host draws tray items: it recolours a themed symbolic icon
    // itself. Otherwise items are docked as windows into a tray that cannot recolour them.
    virtual bool hasItemHost() const = 0;
    // The inks such a docking tray asks for; none when there is no tray or it names none.
    virtual std::optional<TrayColors> colors() const = 0;
};

std::unique_ptr<TrayHints> createSystemTrayHints();
