// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <vector>

typedef struct _XDisplay Display;

// The part of an XEmbed tray manager that docks one icon into a grey box on screen, through a
// connection of the test's own.
class DockingTray
{
public:
    static constexpr int kBoxX = 100;
    static constexpr int kBoxY = 100;
    static constexpr int kBoxSize = 22;

    explicit DockingTray(const QString &display);
    ~DockingTray();
    bool isOpen() const { return m_display != nullptr; }

    // The tray's inks: normal, error, warning and success, red, green and blue, 16 bits each.
    void nameColors(const std::vector<long> &channels);
    // Takes the tray selection of screen 0.
    void manage();
    // Answers a dock request by putting the icon's window into the box; true once one came.
    bool dock();

private:
    Display *m_display = nullptr;
    unsigned long m_manager = 0;
    unsigned long m_box = 0;
};
