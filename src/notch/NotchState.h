// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notch/FenloTab.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// Whether the panel is open, which tab was last chosen, and how large the notch is.
// Written by the controller and the tab bar; every view draws from it.
class NotchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(FenloTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY hiddenChanged)
    Q_PROPERTY(double fullWidth READ fullWidthValue CONSTANT)
    Q_PROPERTY(double bodyHeight READ bodyHeightValue CONSTANT)

public:
    // Width of the open panel and of the panel window.
    static constexpr double fullWidth = 660.0;
    // Height the open panel adds below the notch strip.
    static constexpr double bodyHeight = 190.0;

    explicit NotchState(QObject *parent = nullptr);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    FenloTab tab() const { return m_tab; }
    void setTab(FenloTab tab);

    QSizeF notchSize() const { return m_notchSize; }
    void setNotchSize(const QSizeF &size);

    // Out of the way of a full-screen window: faded out, taking no pointer, opened by no hover.
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden);
    // The notch hides while the active window on its screen is full screen and the user wants
    // it so, but never while the panel is in use (open, or showing a menu): an open panel
    // would vanish under the pointer mid-use, so it hides once it has closed.
    static bool hides(bool hideOverFullScreen, bool activeWindowFullScreen, bool inUse)
    {
        return hideOverFullScreen && activeWindowFullScreen && !inUse;
    }

    // A menu of the panel's own is showing: the panel stays open wherever the pointer goes.
    bool heldOpen() const { return m_heldOpen; }
    void setHeldOpen(bool held) { m_heldOpen = held; }

signals:
    void expandedChanged();
    void tabChanged();
    void notchSizeChanged();
    void hiddenChanged();

private:
    double fullWidthValue() const { return fullWidth; }
    double bodyHeightValue() const { return bodyHeight; }

    bool m_expanded = false;
    FenloTab m_tab = FenloTab::music;
    QSizeF m_notchSize{190.0, 32.0};
    bool m_heldOpen = false;
    bool m_hidden = false;
};
