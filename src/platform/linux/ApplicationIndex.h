// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The installed applications' desktop entries, found by what a window tells of its program:
// the entry whose StartupWMClass is the window's class or instance, else the entry whose id is
// the class or instance, else the one whose id or Exec program is the executable's name. Where
// several entries start that program (an application and its own settings entry), the one whose
// id ends in the window's name wins, else the one shown in menus; none when that leaves several.
// The folders are read on the first lookup, and again only when one of them has changed.
class ApplicationIndex
{
public:
    struct Application
    {
        // In the first of `languages` the entry has a name for; may be empty.
        QString name;
        // A theme icon name or an absolute path; empty when the entry names none usable.
        QString icon;

        bool operator==(const Application &) const = default;
    };

    // `folders` gives the applications folders, the one that wins first; asked on each lookup.
    // `languages` are the user's languages in order of preference ("es-ES", "es_ES", "es").
    ApplicationIndex(std::function<QStringList()> folders, QStringList languages);

    // The index over the XDG applications folders in the system's UI languages.
    static ApplicationIndex forSystem();

    // Reads the folders again when the list or one of them changed since the last read, or were
    // never read. Lookups answer from the last read.
    void refresh();
    // `program` (the executable's base name) is asked only when the window matches no entry.
    std::optional<Application> find(const QString &windowClass, const QString &instance,
                                    const std::function<QString()> &program) const;

    // The program (an executable's base name, in lower case) that the entry named by a window's
    // class or application id starts, as find() picks that entry; empty when no entry is named
    // so or it starts an interpreter or a sandbox, whose name says nothing of the application.
    QString program(const QString &windowClass) const;

private:
    void rebuild(const QStringList &folders);

    std::function<QStringList()> m_folders;
    QStringList m_languages;
    // The folders and their modification times when they were read.
    QStringList m_readFolders;
    QList<QDateTime> m_readTimes;
    bool m_built = false;
    QHash<QString, Application> m_byWindowClass;
    // Keyed by the id and program name in lower case.
    QHash<QString, Application> m_byId;
    // An entry as one of those that start a program.
    struct Starter
    {
        Application application;
        QString id;
        // Shown in menus (not NoDisplay).
        bool listed = true;
    };
    QHash<QString, QList<Starter>> m_byProgram;
    // What the entries found by window class and by id start.
    QHash<QString, QString> m_programByWindowClass;
    QHash<QString, QString> m_programById;
};
