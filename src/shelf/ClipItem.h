// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

// One remembered text; `id` is fresh for every insertion and names its row.
struct ClipItem
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString text MEMBER text)

public:
    QUuid id;
    // Trimmed at both ends; never empty.
    QString text;

    bool operator==(const ClipItem &) const = default;
};
