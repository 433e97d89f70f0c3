// SPDX-License-Identifier: GPL-3.0-or-later
// A start of Fenlo reduced to how it claims the session: it claims (with --replace, in place
// of the running one) or hands over and ends with status 0 as Fenlo does, prints "owner" once
// it is the session's, and ends with status 0 when a later start replaces it.
#include "platform/AppInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool replace = app.arguments().contains(QStringLiteral("--replace"));
    std::unique_ptr<AppInstance> instance = createSessionInstance();
    if (!instance->claimOrHandOver(replace, AppInstance::Request::Activate))
        return 0;
    QObject::connect(instance.get(), &AppInstance::replaced, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    std::puts("owner");
    std::fflush(stdout);
    return app.exec();
}
