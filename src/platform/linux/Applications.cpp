// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Applications.h"

#include "platform/linux/DesktopEntry.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Applications as the freedesktop menu knows them: `<id>.desktop` in the data folders.
class DesktopEntries : public Applications
{
public:
    std::optional<QString> displayName(const QString &applicationID) const override
    {
        // The identifier comes from another program: it names a file only when it is a
        // plain desktop-entry name, never a path.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
        if (!plainName.match(applicationID).hasMatch())
            return std::nullopt;
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                    applicationID + QStringLiteral(".desktop"));
        if (path.isEmpty())
            return std::nullopt;
        return nameIn(path);
    }

private:
    static std::optional<QString> nameIn(const QString &path)
    {
        const QHash<QString, QString> entry = DesktopEntry::read(path);
        const QString name =
            DesktopEntry::localized(entry, QStringLiteral("Name"), QLocale::system().uiLanguages());
        if (!name.isEmpty())
            return name;
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<Applications> createSystemApplications()
{
    return std::make_unique<DesktopEntries>();
}
