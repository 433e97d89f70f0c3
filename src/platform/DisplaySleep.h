// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

// Tells when the displays go to sleep and wake again.
class DisplaySleepPort : public QObject
{
    Q_OBJECT

signals:
    void screensDidSleep();
    void screensDidWake();
};

std::unique_ptr<DisplaySleepPort> createSystemDisplaySleep();
