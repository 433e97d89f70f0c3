// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

// The one Fenlo of a desktop session, and how a later start reaches it.
class AppInstance : public QObject
{
    Q_OBJECT

public:
    enum class Request { Activate, ShowSettings };

    using QObject::QObject;

    // Tries to become the session's Fenlo. With `replace` the running one is told to quit,
    // and this waits (a few seconds at most) until it has gone. False when another Fenlo
    // runs and stays; true too when there is no session to claim.
    virtual bool claim(bool replace) = 0;
    // Hands `request` to the running Fenlo; false when none took it.
    virtual bool tell(Request request) = 0;

    // Becomes the session's Fenlo, or hands `request` to the one that is. A running one that
    // does not answer may be on its way out: then this tries once more to take over. False
    // when this start should end.
    bool claimOrHandOver(bool replace, Request request)
    {
        return claim(replace) || (!tell(request) && claim(false));
    }

signals:
    // A later start asked for this one.
    void activated();
    void settingsRequested();
    // A later start took over: this process should end.
    void replaced();
};

std::unique_ptr<AppInstance> createSessionInstance();
