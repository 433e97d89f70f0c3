// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

// Whether the desktop asks applications to keep motion to a minimum.
class ReducedMotion : public QObject
{
    Q_OBJECT

public:
    virtual bool reduceMotion() const = 0;

signals:
    void changed();
};

std::unique_ptr<ReducedMotion> createSystemReducedMotion();
