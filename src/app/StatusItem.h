#pragma once

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The icon for the tray: the "MenuIcon" picture, or the symbol fallback when the picture is
// missing or unreadable, or a null icon when neither can be drawn.
QIcon menuBarIcon(const QString &resource = QStringLiteral(":/icons/MenuIcon.png"));

// The one tray item with its two-command menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    QMenu *menu() const { return m_menu.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void settingsRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
};
