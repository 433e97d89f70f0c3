// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/LoginItem.h"

#include "common/BoundedRead.h"
#include "platform/linux/Autostart.h"
#include "platform/linux/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdlib>

namespace Autostart {

std::optional<QString> commandLine(const QByteArray &program)
{
    if (!program.startsWith('/') || !program.isValidUtf8())
        return std::nullopt;
    for (const char byte : program) {
        if (uchar(byte) < 0x20 || byte == 0x7f)
            return std::nullopt;
    }
    // Quoted as one argument, with the four characters that stay special inside quotes
    // escaped by a backslash.
    QString quoted = QString::fromUtf8(program);
    for (const QChar special :
         {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        quoted.replace(special, QStringLiteral("\\") + special);
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    if (!quoted.contains(QLatin1Char('%')))
        return quoted;
    // A literal % is written %%. GLib looks the first word up as a program before it turns
    // %% back into %, and so refuses such a program: env comes first and takes the path as
    // its argument.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return QStringLiteral("env ") + quoted;
}

std::optional<QByteArray> entry(const QByteArray &program)
{
    const auto command = commandLine(program);
    if (!command)
        return std::nullopt;
    // TryExec lets the session pass the entry over once the program has been removed.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Fenlo\n"
           "Comment=The notch panel\n"
           "TryExec=" +
           DesktopEntry::escape(QString::fromUtf8(program)).toUtf8() +
           "\n"
           "Exec=" +
           DesktopEntry::escape(*command).toUtf8() +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool startsProgram(const QByteArray &entryBytes, const QByteArray &program)
{
    const auto command = commandLine(program);
    const QHash<QString, QString> values = DesktopEntry::parse(entryBytes);
    return command && values.value(QStringLiteral("Exec")) == *command &&
           values.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           values.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

} // namespace Autostart

namespace {

class AutostartEntry : public LoginItem
{
public:
    AutostartEntry(const QByteArray &program, const QString &path)
        : m_program(program), m_path(path)
    {
    }

    bool isRegistered() const override
    {
        const auto bytes = readBounded(m_path, DesktopEntry::maxFileBytes);
        return bytes && Autostart::startsProgram(*bytes, m_program);
    }

    void setRegistered(bool registered) override
    {
        if (!registered) {
            QFile::remove(m_path);
            return;
        }
        // A path the entry cannot hold is not written: the toggle then shows it off.
        const auto text = Autostart::entry(m_program);
        if (!text)
            return;
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(*text);
        file.commit();
    }

private:
    QByteArray m_program;
    QString m_path;
};

// The running executable's path as the bytes the kernel knows, which need not be UTF-8;
// Qt's own path would have replaced what is not.
QByteArray runningProgram()
{
    if (char *resolved = ::realpath("/proc/self/exe", nullptr)) {
        const QByteArray path(resolved);
        std::free(resolved);
        return path;
    }
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

} // namespace

std::unique_ptr<LoginItem> createAutostartLoginItem(const QByteArray &program,
                                                    const QString &entryPath)
{
    return std::make_unique<AutostartEntry>(program, entryPath);
}

// An XDG autostart entry, `fenlo.desktop` in the user's autostart folder, that starts this
// very executable.
std::unique_ptr<LoginItem> createSystemLoginItem()
{
    return createAutostartLoginItem(
        runningProgram(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                              QStringLiteral("/autostart/fenlo.desktop"));
}
