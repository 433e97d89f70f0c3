// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/ProgramEnvironment.h"

#include <QSet>
#include <QString>

namespace ProgramEnvironment {

namespace {

// Set once at start, before other threads exist.
QSet<QString> &ownNames()
{
    static QSet<QString> names;
    return names;
}

} // namespace

void setForThisProgram(const char *name, const QByteArray &value)
{
    // A value the user set, even an empty one, stays and is not recorded, so child processes still
    // inherit it.
    if (qEnvironmentVariableIsSet(name))
        return;
    qputenv(name, value);
    // Recorded only when set here, so that forChildren() removes just these names and none of the
    // user's.
    ownNames().insert(QString::fromLatin1(name));
}

QProcessEnvironment forChildren()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : ownNames())
        environment.remove(name);
    return environment;
}

} // namespace ProgramEnvironment
