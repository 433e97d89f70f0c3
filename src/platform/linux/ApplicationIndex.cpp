// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/ApplicationIndex.h"

#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Enough for any real system; a folder that holds more is read no further.
constexpr int maxEntries = 4096;
// Both lengths count UTF-16 units, as QString does, not whole characters.
constexpr qsizetype maxNameLength = 200;
constexpr qsizetype maxIconLength = 4096;

// Programs that start other programs, so that their name says nothing about which one runs.
const QSet<QString> launchers = {
    QStringLiteral("env"),   QStringLiteral("sh"),      QStringLiteral("bash"),
    QStringLiteral("dash"),  QStringLiteral("flatpak"), QStringLiteral("snap"),
    QStringLiteral("python"), QStringLiteral("python3"), QStringLiteral("perl"),
    QStringLiteral("java"),  QStringLiteral("wine"),    QStringLiteral("gjs"),
};

// A name for one line of a list: control characters become spaces, and it is kept short.
QString cleanName(const QString &value)
{
    QString name = value;
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    // Trimmed after the replacement, so that control characters at either end go too, and before
    // the length is measured.
    name = name.trimmed();
    if (name.size() > maxNameLength) {
        name.truncate(maxNameLength);
        // Never half of a surrogate pair.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

// An Icon value as a theme name or an absolute path; relative paths and odd names are none.
QString cleanIcon(const QString &value)
{
    QString icon = value.trimmed();
    if (icon.isEmpty() || icon.size() > maxIconLength)
        return {};
    for (const QChar c : icon) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    // An absolute path is kept whole, extension included; only theme names lose theirs below.
    if (icon.startsWith(QLatin1Char('/')))
        return icon;
    if (icon.contains(QLatin1Char('/')) || icon.startsWith(QLatin1Char('.')))
        return {};
    // Older entries name the theme icon with its file's extension.
    for (const char *extension : {".png", ".svg", ".xpm"}) {
        // The three extensions are each four characters long, so one cut fits them all:
        // "firefox.png" becomes "firefox".
        if (icon.endsWith(QLatin1String(extension), Qt::CaseInsensitive) &&
            icon.size() > 4)
            return icon.chopped(4);
    }
    return icon;
}

// The base name of the program an Exec line starts, past `env` and its assignments.
QString execProgram(const QString &exec)
{
    // Takes the line apart word by word. `env LANG=C /usr/bin/app %U` drops `env`, then `LANG=C`,
    // and gives `app`. At most 16 words are looked at; a line with nothing but `env` and
    // assignments gives an empty name.
    QString rest = exec.trimmed();
    for (int word = 0; word < 16 && !rest.isEmpty(); ++word) {
        QString token;
        if (rest.startsWith(QLatin1Char('"'))) {
            // Inside quotes a space belongs to the word, and a backslash takes the next character
            // as it stands, a quote included. Without a closing quote the word runs to the end of
            // the line and nothing is left over.
            qsizetype i = 1;
            for (; i < rest.size() && rest.at(i) != QLatin1Char('"'); ++i) {
                if (rest.at(i) == QLatin1Char('\\') && i + 1 < rest.size())
                    ++i;
                token.append(rest.at(i));
            }
            rest = rest.mid(i + 1).trimmed();
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !rest.at(end).isSpace())
                ++end;
            token = rest.left(end);
            rest = rest.mid(end).trimmed();
        }
        const QString base = token.section(QLatin1Char('/'), -1);
        // An assignment is skipped only after the first word, and a word that begins with a slash
        // counts as a program even when its path holds an equals sign.
        if (base == QLatin1String("env") || (word > 0 && token.contains(QLatin1Char('=')) &&
                                             !token.startsWith(QLatin1Char('/'))))
            continue;
        return base;
    }
    return {};
}

} // namespace

ApplicationIndex::ApplicationIndex(std::function<QStringList()> folders, QStringList languages)
    : m_folders(std::move(folders)), m_languages(std::move(languages))
{
}

ApplicationIndex ApplicationIndex::forSystem()
{
    // The folders are passed as a function, so that each refresh() sees the list as it is then;
    // the languages are fixed here.
    return ApplicationIndex(
        [] { return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation); },
        QLocale::system().uiLanguages());
}

void ApplicationIndex::refresh()
{
    const QStringList folders = m_folders();
    // The times are taken before the files are read: a folder that changes during rebuild() is
    // then stored with its older time, and the next refresh() reads it again.
    QList<QDateTime> times;
    times.reserve(folders.size());
    for (const QString &folder : folders)
        times.append(QFileInfo(folder).lastModified());
    // The folders are compared in order too, since their order decides which entry wins.
    if (m_built && folders == m_readFolders && times == m_readTimes)
        return;
    rebuild(folders);
    m_readFolders = folders;
    m_readTimes = times;
    m_built = true;
}

void ApplicationIndex::rebuild(const QStringList &folders)
{
    m_byWindowClass.clear();
    m_byId.clear();
    m_byProgram.clear();
    m_programByWindowClass.clear();
    m_programById.clear();
    // An id in an earlier folder hides the same id further on, even when it is hidden itself.
    QSet<QString> seen;
    // Counted over all folders together, so the limit holds for the whole index; ids hidden by an
    // earlier folder do not count.
    int read = 0;
    for (const QString &folder : folders) {
        const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
        QStringList paths;
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext() && read + paths.size() < maxEntries)
            paths.append(files.next());
        // QDirIterator promises no order. Sorting settles which of several entries in a folder
        // gets a window class they share, so that it does not change from one read to the next.
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            // The id is the path below the folder, with dashes for slashes: "kde/Okular.desktop"
            // gives "kde-okular". `sizeof` counts the closing zero, so 9 - 1 = 8 characters are
            // cut off.
            QString id = path.startsWith(root) ? path.mid(root.size()) : QFileInfo(path).fileName();
            id.chop(int(sizeof ".desktop") - 1);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            id = id.toLower();
            if (seen.contains(id))
                continue;
            // Marked before the entry is read, because the checks below may still leave it out of
            // the tables.
            seen.insert(id);
            ++read;
            const QHash<QString, QString> entry = DesktopEntry::read(path);
            if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            const Application application{
                cleanName(DesktopEntry::localized(entry, QStringLiteral("Name"), m_languages)),
                cleanIcon(entry.value(QStringLiteral("Icon")))};
            QString program = execProgram(entry.value(QStringLiteral("Exec"))).toLower();
            // With an empty program the entry stays out of m_byProgram; otherwise a window run by
            // python3 could be taken for whichever application is started through python3. The
            // entry can still be found by its class or id.
            if (launchers.contains(program))
                program.clear();
            m_byId.insert(id, application);
            m_programById.insert(id, program);
            const QString windowClass = entry.value(QStringLiteral("StartupWMClass"));
            // The first entry to claim a window class keeps it. Both tables keyed by class are
            // filled together, so that program() speaks of the same entry that find() picks.
            if (!windowClass.isEmpty() && !m_byWindowClass.contains(windowClass)) {
                m_byWindowClass.insert(windowClass, application);
                m_programByWindowClass.insert(windowClass, program);
            }
            // Entries with NoDisplay are kept and only marked, as they may be the sole starter of
            // a program or the one whose id names the window.
            if (!program.isEmpty())
                m_byProgram[program].append(
                    {application, id,
                     entry.value(QStringLiteral("NoDisplay")) != QLatin1String("true")});
        }
    }
}

std::optional<ApplicationIndex::Application>
ApplicationIndex::find(const QString &windowClass, const QString &instance,
                       const std::function<QString()> &program) const
{
    // The class is tried before the instance. StartupWMClass must match in upper and lower case,
    // while ids are compared in lower case.
    for (const QString &name : {windowClass, instance}) {
        if (!name.isEmpty() && m_byWindowClass.contains(name))
            return m_byWindowClass.value(name);
    }
    for (const QString &name : {windowClass, instance}) {
        if (!name.isEmpty() && m_byId.contains(name.toLower()))
            return m_byId.value(name.toLower());
    }
    // An absent callback or an empty answer ends the search without a match.
    const QString executable = program ? program().toLower() : QString();
    if (executable.isEmpty())
        return std::nullopt;
    if (m_byId.contains(executable))
        return m_byId.value(executable);
    // A local copy that `found` points into; the application is copied out before the list goes.
    const QList<Starter> starters = m_byProgram.value(executable);
    // The one starter that `chosen` keeps, if exactly one.
    const auto only = [&](const auto &chosen) -> std::optional<Application> {
        const Starter *found = nullptr;
        for (const Starter &starter : starters) {
            if (!chosen(starter))
                continue;
            // A second hit means the filter cannot decide, so it gives nothing rather than the
            // first one found.
            if (found)
                return std::nullopt;
            found = &starter;
        }
        return found ? std::optional(found->application) : std::nullopt;
    };
    // The id is already in lower case, so only the window's name has to be lowered.
    const auto namesWindow = [&](const Starter &starter) {
        // "org.xfce.mousepad" names the window of class "Mousepad" by its last part.
        const QString lastPart = starter.id.section(QLatin1Char('.'), -1);
        for (const QString &name : {windowClass, instance}) {
            if (!name.isEmpty() && name.toLower() == lastPart)
                return true;
        }
        return false;
    };
    // Each filter looks at all starters, not at what the one before left over. With the ids
    // "org.xfce.mousepad" and "org.xfce.mousepad-settings" and a window of class "Mousepad", the
    // first filter finds two and gives up, and the second finds only the first id. With no
    // starters all three come out empty.
    if (const auto application = only([](const Starter &) { return true; }))
        return application;
    if (const auto application = only(namesWindow))
        return application;
    return only([](const Starter &starter) { return starter.listed; });
}

QString ApplicationIndex::program(const QString &windowClass) const
{
    if (windowClass.isEmpty())
        return {};
    // This asks whether the class is known, not whether its program is empty: an entry started
    // through an interpreter has to answer with an empty name here, and not fall through to
    // another entry whose id happens to equal the class.
    if (m_byWindowClass.contains(windowClass))
        return m_programByWindowClass.value(windowClass);
    return m_programById.value(windowClass.toLower());
}
