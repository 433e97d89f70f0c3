// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/HelperProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Tries three folders relative to the program's own, in a fixed order, and returns the first
// executable regular file of that name.
QString locateHelper(const QString &name, const QString &programDir)
{
    // A slash could lead out of the folders searched, so only a bare file name is accepted.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QDir here(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir);
    for (const QString &folder :
         {QStringLiteral("."), QStringLiteral("../lib/fenlo"), QStringLiteral("../libexec/fenlo")}) {
        const QFileInfo file(here.filePath(folder + QLatin1Char('/') + name));
        if (file.isFile() && file.isExecutable())
            return file.canonicalFilePath();
    }
    return {};
}
