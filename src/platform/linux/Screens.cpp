// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// Qt's screens. No screen on Linux reports a camera notch.
class QtScreens : public ScreensPort
{
public:
    QtScreens()
    {
        m_coalesce.setSingleShot(true);
        // Zero milliseconds means the next pass of the event loop. A start while the timer is
        // pending only restarts it, so a burst of signals ends in a single changed().
        m_coalesce.setInterval(0);
        connect(&m_coalesce, &QTimer::timeout, this, &ScreensPort::changed);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtScreens::watch);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtScreens::scheduleChanged);
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtScreens::scheduleChanged);
        // screenAdded tells only of later screens, so those already present are hooked up here.
        // This also schedules a first changed(), sent once the event loop runs.
        for (QScreen *screen : QGuiApplication::screens())
            watch(screen);
    }

    QList<ScreenInfo> screens() const override
    {
        QList<ScreenInfo> list;
        for (QScreen *screen : QGuiApplication::screens()) {
            ScreenInfo info;
            info.frame = QRectF(screen->geometry());
            info.visibleFrame = QRectF(screen->availableGeometry());
            list.append(info);
        }
        return list;
    }

    int mainScreenIndex() const override
    {
        // An index into the list screens() gives, as both follow Qt's order; -1 when there is no
        // primary screen.
        return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    }

private:
    void watch(QScreen *screen)
    {
        connect(screen, &QScreen::geometryChanged, this, &QtScreens::scheduleChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &QtScreens::scheduleChanged);
        // A screen's arrival is itself a change, even if its geometry never moves afterwards.
        scheduleChanged();
    }

    // One configuration change arrives as several signals; answer them with one layout.
    void scheduleChanged() { m_coalesce.start(); }

    QTimer m_coalesce;
};

} // namespace

std::unique_ptr<ScreensPort> createSystemScreens()
{
    return std::make_unique<QtScreens>();
}
