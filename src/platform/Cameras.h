// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DeviceUser.h"

#include <QObject>

#include <memory>

// The programs that hold a camera open, and notice when that changes. Notices arrive on the
// main thread.
class Cameras : public QObject
{
    Q_OBJECT

public:
    // Starts or stops watching; false when the cameras cannot be watched. While off, nothing is
    // watched, held or run.
    virtual bool watch(bool on) = 0;
    // Who held a camera at the last change; an unnamed holder is one that could not be looked
    // into. Empty while not watching.
    virtual QList<DeviceUser> users() const = 0;

signals:
    void changed();
};

// The video devices in `folder` (their nodes named "video" and a number).
std::unique_ptr<Cameras> createSystemCameras(const QString &folder = QStringLiteral("/dev"));
