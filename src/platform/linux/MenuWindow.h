// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRasterWindow>

class MenuModel;

// A menu in a popup window of its own, drawn in the desktop's palette: it takes the pointer
// and the keyboard while it shows, and a press anywhere outside it dismisses it. For an X11
// desktop, which floats such a window where it is put.
class MenuWindow : public QRasterWindow
{
public:
    explicit MenuWindow(MenuModel &menu);

    MenuModel &menu() const { return m_menu; }

    // Shows the menu below `anchor`, or above it where the screen ends below.
    void popupBeside(const QRect &anchor);

protected:
    void exposeEvent(QExposeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int rowHeight() const;
    QRect rowRect(int row) const;
    int rowAt(const QPoint &point) const;
    QSize contentSize() const;

    MenuModel &m_menu;
};
