// SPDX-License-Identifier: GPL-3.0-or-later

#include "notch/NotchState.h"

// Holds the panel state the views share; each setter ignores an equal value and stores a new one
// before signalling, so listeners read the new state.
NotchState::NotchState(QObject *parent) : QObject(parent) {}

void NotchState::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

void NotchState::setTab(FenloTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void NotchState::setNotchSize(const QSizeF &size)
{
    // QSizeF compares approximately, so rounding noise sends no signal.
    if (m_notchSize == size)
        return;
    m_notchSize = size;
    emit notchSizeChanged();
}

void NotchState::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    emit hiddenChanged();
}
