#include "platform/StatusTray.h"

#include "ui/MenuModel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>

#include <qpa/qplatformmenu.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformsystemtrayicon.h>
#include <qpa/qplatformtheme.h>
#include <private/qguiapplication_p.h>

#include <vector>

namespace {

// A StatusNotifierItem with its menu over D-Bus, as the platform theme offers it where a
// desktop panel hosts such items.
class ItemTray : public StatusTray
{
public:
    explicit ItemTray(QPlatformSystemTrayIcon *icon) : m_icon(icon) {}
    ~ItemTray() override
    {
        m_icon->cleanup();
        m_icon.reset();
        m_menu.reset();
    }

    void show(const QIcon &icon, const QString &toolTip, MenuModel &menu) override
    {
        m_icon->init();
        m_menu.reset(m_icon->createMenu());
        if (m_menu) {
            const QList<MenuEntry> &entries = menu.entries();
            for (int row = 0; row < entries.size(); ++row) {
                auto item = std::unique_ptr<QPlatformMenuItem>(m_menu->createMenuItem());
                if (!item)
                    continue;
                item->setTag(quintptr(row + 1));
                item->setText(entries[row].title);
                item->setShortcut(entries[row].shortcut);
                item->setIsSeparator(entries[row].separator);
                item->setEnabled(true);
                item->setVisible(true);
                QObject::connect(item.get(), &QPlatformMenuItem::activated, &menu,
                                 [&menu, row] { menu.activate(row); });
                m_menu->insertMenuItem(item.get(), nullptr);
                m_items.push_back(std::move(item));
            }
            m_icon->updateMenu(m_menu.get());
        }
        m_icon->updateIcon(icon);
        m_icon->updateToolTip(toolTip);
    }

private:
    // The icon refers to the menu and the menu to its items: they go in that order.
    std::vector<std::unique_ptr<QPlatformMenuItem>> m_items;
    std::unique_ptr<QPlatformMenu> m_menu;
    std::unique_ptr<QPlatformSystemTrayIcon> m_icon;
};

// The menu of a docked icon: a popup that takes the pointer and the keyboard while it shows,
// drawn in the desktop's palette.
class MenuWindow : public QRasterWindow
{
public:
    explicit MenuWindow(MenuModel &menu) : m_menu(menu)
    {
        setFlags(Qt::Popup | Qt::FramelessWindowHint);
        QObject::connect(&m_menu, &MenuModel::currentChanged, this, [this] { update(); });
        QObject::connect(&m_menu, &MenuModel::openChanged, this, [this] {
            if (!m_menu.isOpen())
                hide();
        });
    }

    // Shows the menu below `anchor`, or above it where the screen ends below.
    void popupBeside(const QRect &anchor)
    {
        QRect frame(anchor.bottomLeft() + QPoint(0, 1), contentSize());
        if (QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
            const QRect area = screen->geometry();
            if (frame.bottom() > area.bottom())
                frame.moveBottom(anchor.top() - 1);
            frame.moveLeft(qBound(area.left(), frame.left(), area.right() + 1 - frame.width()));
        }
        setGeometry(frame);
        m_menu.popup();
        show();
        update();
    }

protected:
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        // A popup takes the pointer and keys only once it is on screen.
        if (isExposed() && m_menu.isOpen()) {
            setKeyboardGrabEnabled(true);
            setMouseGrabEnabled(true);
        }
    }

    void hideEvent(QHideEvent *event) override
    {
        setKeyboardGrabEnabled(false);
        setMouseGrabEnabled(false);
        m_menu.close();
        QRasterWindow::hideEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QPalette palette = QGuiApplication::palette();
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), palette.color(QPalette::Window));
        painter.setPen(palette.color(QPalette::Mid));
        painter.drawRect(QRect(QPoint(), size()).adjusted(0, 0, -1, -1));
        const QList<MenuEntry> &entries = m_menu.entries();
        for (int row = 0; row < entries.size(); ++row) {
            const QRect box = rowRect(row);
            if (entries[row].separator) {
                painter.setPen(palette.color(QPalette::Mid));
                painter.drawLine(box.left() + kPadding, box.center().y(),
                                 box.right() - kPadding, box.center().y());
                continue;
            }
            const bool highlighted = row == m_menu.current();
            if (highlighted)
                painter.fillRect(box, palette.color(QPalette::Highlight));
            painter.setPen(palette.color(highlighted ? QPalette::HighlightedText
                                                     : QPalette::WindowText));
            const QRect text = box.adjusted(kPadding, 0, -kPadding, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entries[row].title);
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                             entries[row].shortcut.toString(QKeySequence::NativeText));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_menu.setCurrent(rowAt(event->position().toPoint()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A press outside the menu, anywhere on the screen, dismisses it.
        if (!QRect(QPoint(), size()).contains(event->position().toPoint()))
            m_menu.close();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = rowAt(event->position().toPoint());
        if (row >= 0)
            m_menu.activate(row);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        m_menu.pressKey(event->key(), int(event->modifiers()));
    }

private:
    static constexpr int kPadding = 12;
    static constexpr int kSeparatorHeight = 9;

    int rowHeight() const { return QFontMetrics(QGuiApplication::font()).height() + 10; }

    QRect rowRect(int row) const
    {
        const QList<MenuEntry> &entries = m_menu.entries();
        int top = 4;
        for (int i = 0; i < row; ++i)
            top += entries[i].separator ? kSeparatorHeight : rowHeight();
        const int height = entries[row].separator ? kSeparatorHeight : rowHeight();
        return QRect(1, top, width() - 2, height);
    }

    int rowAt(const QPoint &point) const
    {
        for (int row = 0; row < m_menu.entries().size(); ++row) {
            if (rowRect(row).contains(point))
                return m_menu.entries()[row].separator ? -1 : row;
        }
        return -1;
    }

    QSize contentSize() const
    {
        const QFontMetrics metrics(QGuiApplication::font());
        int width = 0;
        int height = 8;
        for (const MenuEntry &entry : m_menu.entries()) {
            const int shortcut =
                metrics.horizontalAdvance(entry.shortcut.toString(QKeySequence::NativeText));
            width = qMax(width, metrics.horizontalAdvance(entry.title) +
                                    (shortcut > 0 ? shortcut + 3 * kPadding : 0));
            height += entry.separator ? kSeparatorHeight : rowHeight();
        }
        return QSize(qMax(width + 2 * kPadding, 160), height);
    }

    MenuModel &m_menu;
};

// An icon docked into an XEmbed tray. Qt's X11 integration knows a window by this name as a
// tray icon: it asks the tray to dock it, gives it the tray's visual and maps it only once
// the tray has embedded it.
class DockedIconWindow : public QRasterWindow
{
public:
    DockedIconWindow(const QIcon &icon, MenuModel &menu) : m_icon(icon), m_menu(menu)
    {
        setObjectName(QStringLiteral("QSystemTrayIconSysWindow"));
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        // Trays size what they embed by its size hints; 22 is the size most of them draw.
        const QSize size(22, 22);
        setMinimumSize(size);
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_icon.paint(&painter, QRect(QPoint(), size()));
    }

    void mousePressEvent(QMouseEvent *) override
    {
        if (!m_menuWindow)
            m_menuWindow = std::make_unique<MenuWindow>(m_menu);
        m_menuWindow->popupBeside(QRect(mapToGlobal(QPoint(0, 0)), size()));
    }

private:
    QIcon m_icon;
    MenuModel &m_menu;
    std::unique_ptr<MenuWindow> m_menuWindow;
};

class DockedTray : public QObject, public StatusTray
{
    Q_OBJECT

public:
    void show(const QIcon &icon, const QString &, MenuModel &menu) override
    {
        m_icon = icon;
        m_menu = &menu;
        // A tray that starts, or starts again, after this program: dock into that one.
        QObject *native = QGuiApplication::platformNativeInterface();
        if (native &&
            native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(dock()),
                    Qt::UniqueConnection);
        dock();
    }

private slots:
    void dock()
    {
        m_window.reset();
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!m_menu || !native || !screen ||
            !native->nativeResourceForScreen(QByteArrayLiteral("traywindow"), screen))
            return;
        m_window = std::make_unique<DockedIconWindow>(m_icon, *m_menu);
        m_window->show();
    }

private:
    QIcon m_icon;
    QPointer<MenuModel> m_menu;
    std::unique_ptr<DockedIconWindow> m_window;
};

// Where no tray can show the item (a Wayland desktop without a StatusNotifierItem host).
class NoTray : public StatusTray
{
public:
    void show(const QIcon &, const QString &, MenuModel &) override {}
};

} // namespace

std::unique_ptr<StatusTray> createSystemStatusTray()
{
    if (const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme()) {
        if (QPlatformSystemTrayIcon *icon = theme->createPlatformSystemTrayIcon())
            return std::make_unique<ItemTray>(icon);
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<DockedTray>();
    return std::make_unique<NoTray>();
}

#include "StatusTray.moc"
