#include "app/StatusItem.h"

#include "ui/Symbols.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

constexpr int kIconSize = 18;

// Linux panels do not tint template pictures, and most of them are dark: draw the
// monochrome picture in a light ink.
const QColor kIconInk(0xe8, 0xe8, 0xe8);

QPixmap tinted(const QImage &mask, const QColor &ink)
{
    QImage image = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), ink);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon menuBarIcon(const QString &resource)
{
    QIcon icon;
    const QImage picture(resource);
    if (!picture.isNull()) {
        icon.addPixmap(tinted(
            picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation),
            kIconInk));
        // A sharper copy for high-density panels, when the picture ships one.
        QString large = resource;
        large.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        const QImage largePicture(large);
        if (!largePicture.isNull())
            icon.addPixmap(tinted(largePicture, kIconInk));
        icon.setIsMask(true);
        return icon;
    }
    for (int scale : {1, 2}) {
        const QImage symbol = Symbols::render(QStringLiteral("rectangle.topthird.inset.filled"),
                                              kIconSize * scale, kIconInk);
        if (!symbol.isNull())
            icon.addPixmap(QPixmap::fromImage(symbol));
    }
    return icon;
}

StatusItem::StatusItem(QObject *parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    QAction *settings = m_menu->addAction(tr("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &StatusItem::settingsRequested);

    m_menu->addSeparator();

    QAction *quit = m_menu->addAction(tr("Quit Fenlo"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &StatusItem::quitRequested);

    // Qt matches a context menu's shortcuts only when the menu hangs in an active window,
    // which a tray menu never does: answer the key equivalents here while it is open.
    m_menu->installEventFilter(this);

    m_tray = new QSystemTrayIcon(menuBarIcon(), this);
    m_tray->setToolTip(QStringLiteral("Fenlo"));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();
}

bool StatusItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_menu.get() || event->type() != QEvent::KeyPress)
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
    for (QAction *action : m_menu->actions()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
            m_menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}

StatusItem::~StatusItem()
{
    // The tray icon refers to the menu; let it go first.
    delete m_tray;
}
