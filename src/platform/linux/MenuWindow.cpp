// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/MenuWindow.h"

#include "ui/MenuModel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>

namespace {

// Draws a menu model in a popup window and turns pointer and key events into calls on that model.
// popupBeside places the window, opens the model and shows the window; pointer and keyboard are
// grabbed once it is exposed. Closing the model hides the window, and hiding the window releases
// the grabs and closes the model, so either side can end the menu. Painting and hit testing share
// rowRect, whose layout contentSize must match.
constexpr int kPadding = 12;
constexpr int kSeparatorHeight = 9;

} // namespace

MenuWindow::MenuWindow(MenuModel &menu) : m_menu(menu)
{
    setFlags(Qt::Popup | Qt::FramelessWindowHint);
    QObject::connect(&m_menu, &MenuModel::currentChanged, this, [this] { update(); });
    QObject::connect(&m_menu, &MenuModel::openChanged, this, [this] {
        if (!m_menu.isOpen())
            hide();
    });
}

void MenuWindow::popupBeside(const QRect &anchor)
{
    // QRect's bottom is its last row inside, so one more pixel puts the menu directly against the
    // anchor without covering it.
    QRect frame(anchor.bottomLeft() + QPoint(0, 1), contentSize());
    if (QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->geometry();
        if (frame.bottom() > area.bottom())
            frame.moveBottom(anchor.top() - 1);
        // On a screen spanning 0 to 1919, a menu 200 wide may start at 1720 at most, which makes
        // its last column 1919.
        frame.moveLeft(qBound(area.left(), frame.left(), area.right() + 1 - frame.width()));
    }
    setGeometry(frame);
    // The model opens before the window shows because exposeEvent takes the grabs only while the
    // model is open.
    m_menu.popup();
    show();
    update();
}

void MenuWindow::exposeEvent(QExposeEvent *event)
{
    QRasterWindow::exposeEvent(event);
    // A popup takes the pointer and keys only once it is on screen.
    if (isExposed() && m_menu.isOpen()) {
        setKeyboardGrabEnabled(true);
        setMouseGrabEnabled(true);
    }
}

void MenuWindow::hideEvent(QHideEvent *event)
{
    setKeyboardGrabEnabled(false);
    setMouseGrabEnabled(false);
    m_menu.close();
    QRasterWindow::hideEvent(event);
}

void MenuWindow::paintEvent(QPaintEvent *)
{
    const QPalette palette = QGuiApplication::palette();
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), palette.color(QPalette::Window));
    painter.setPen(palette.color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, so it is
    // shrunk to stay inside the window.
    painter.drawRect(QRect(QPoint(), size()).adjusted(0, 0, -1, -1));
    const QList<MenuEntry> &entries = m_menu.entries();
    for (int row = 0; row < entries.size(); ++row) {
        const QRect box = rowRect(row);
        if (entries[row].separator) {
            painter.setPen(palette.color(QPalette::Mid));
            painter.drawLine(box.left() + kPadding, box.center().y(), box.right() - kPadding,
                             box.center().y());
            continue;
        }
        const bool highlighted = row == m_menu.current();
        if (highlighted)
            painter.fillRect(box, palette.color(QPalette::Highlight));
        painter.setPen(
            palette.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
        const QRect text = box.adjusted(kPadding, 0, -kPadding, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entries[row].title);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                         entries[row].shortcut.toString(QKeySequence::NativeText));
    }
}

void MenuWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Passes -1 when the pointer is on a separator, in the margins or outside the window.
    m_menu.setCurrent(rowAt(event->position().toPoint()));
}

void MenuWindow::mousePressEvent(QMouseEvent *event)
{
    // A press outside the menu, anywhere on the screen, dismisses it.
    if (!QRect(QPoint(), size()).contains(event->position().toPoint()))
        m_menu.close();
}

void MenuWindow::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        m_menu.activate(row);
}

void MenuWindow::keyPressEvent(QKeyEvent *event)
{
    m_menu.pressKey(event->key(), int(event->modifiers()));
}

int MenuWindow::rowHeight() const
{
    return QFontMetrics(QGuiApplication::font()).height() + 10;
}

// `row` must be a valid index. With rows 26 high, the entry after one item and one separator
// starts at 4 + 26 + 9 = 39. The sides are inset by one pixel so that a highlight leaves the
// outline visible.
QRect MenuWindow::rowRect(int row) const
{
    const QList<MenuEntry> &entries = m_menu.entries();
    int top = 4;
    for (int i = 0; i < row; ++i)
        top += entries[i].separator ? kSeparatorHeight : rowHeight();
    const int height = entries[row].separator ? kSeparatorHeight : rowHeight();
    return QRect(1, top, width() - 2, height);
}

int MenuWindow::rowAt(const QPoint &point) const
{
    for (int row = 0; row < m_menu.entries().size(); ++row) {
        if (rowRect(row).contains(point))
            return m_menu.entries()[row].separator ? -1 : row;
    }
    return -1;
}

QSize MenuWindow::contentSize() const
{
    const QFontMetrics metrics(QGuiApplication::font());
    int width = 0;
    // The 4 pixels above the first row, where rowRect starts, and 4 below the last.
    int height = 8;
    for (const MenuEntry &entry : m_menu.entries()) {
        const int shortcut =
            metrics.horizontalAdvance(entry.shortcut.toString(QKeySequence::NativeText));
        // A title 100 wide with a shortcut 40 wide needs 100 + 40 + 36 = 176, and 200 once the
        // side padding is added below.
        width = qMax(width, metrics.horizontalAdvance(entry.title) +
                                (shortcut > 0 ? shortcut + 3 * kPadding : 0));
        height += entry.separator ? kSeparatorHeight : rowHeight();
    }
    return QSize(qMax(width + 2 * kPadding, 160), height);
}
