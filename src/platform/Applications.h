// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <memory>
#include <optional>

// What the desktop knows of installed applications.
class Applications
{
public:
    virtual ~Applications() = default;
    // The display name, in the user's language, of the application with this identifier.
    virtual std::optional<QString> displayName(const QString &applicationID) const = 0;
};

std::unique_ptr<Applications> createSystemApplications();
