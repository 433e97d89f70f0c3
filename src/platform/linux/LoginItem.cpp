#include "platform/LoginItem.h"

#include "platform/linux/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An XDG autostart entry, `fenlo.desktop` in the user's autostart folder, that starts this
// very executable.
class AutostartEntry : public LoginItem
{
public:
    bool isRegistered() const override
    {
        const QHash<QString, QString> entry = DesktopEntry::read(path());
        return entry.value(QStringLiteral("Exec")) == quotedProgram() &&
               entry.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
               entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
    }

    void setRegistered(bool registered) override
    {
        if (!registered) {
            QFile::remove(path());
            return;
        }
        QDir().mkpath(QFileInfo(path()).path());
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        file.write("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Fenlo\n"
                   "Comment=The notch panel\n"
                   "Exec=" +
                   quotedProgram().toUtf8() +
                   "\n"
                   "Terminal=false\n"
                   "X-GNOME-Autostart-enabled=true\n");
        file.commit();
    }

private:
    static QString path()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart/fenlo.desktop");
    }

    // The executable's path as a desktop entry's Exec wants it: quoted, with the characters
    // that are special inside quotes escaped.
    static QString quotedProgram()
    {
        QString program = QCoreApplication::applicationFilePath();
        for (const QChar special :
             {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
            program.replace(special, QStringLiteral("\\") + special);
        // A desktop entry's string values treat a backslash as an escape of their own.
        program.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        program.replace(QStringLiteral("%"), QStringLiteral("%%"));
        return QLatin1Char('"') + program + QLatin1Char('"');
    }
};

} // namespace

std::unique_ptr<LoginItem> createSystemLoginItem()
{
    return std::make_unique<AutostartEntry>();
}
