#include "platform/LoginItem.h"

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
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        bool inEntry = false;
        QString exec;
        bool hidden = false;
        bool disabled = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inEntry = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inEntry)
                continue;
            const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
            const QString value = line.section(QLatin1Char('='), 1).trimmed();
            if (key == QLatin1String("Exec"))
                exec = value;
            else if (key == QLatin1String("Hidden"))
                hidden = value == QLatin1String("true");
            else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
                disabled = value == QLatin1String("false");
        }
        return !hidden && !disabled && exec == quotedProgram();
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
                   "Exec=" + quotedProgram().toUtf8() + "\n"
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
        for (const QChar special : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'),
                                    QLatin1Char('$')})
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
