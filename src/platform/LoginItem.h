// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// Whether this application opens when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    // Registered means it will really open at login.
    virtual bool isRegistered() const = 0;
    // Registers or unregisters; a failure is dropped (read isRegistered for the outcome).
    virtual void setRegistered(bool registered) = 0;
};

std::unique_ptr<LoginItem> createSystemLoginItem();
