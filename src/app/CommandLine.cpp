// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace {

// Turns the program's arguments into a CommandLine and builds the help and version texts. One
// option table feeds both the parser and the help, so a new entry is accepted and listed at once,
// but parseCommandLine must still act on it by name. Before Qt's GUI layer has seen the arguments,
// they pass through withoutQtOptions first. Nothing here prints or exits: the caller does so from
// the action and error it gets back.
struct OptionText
{
    QStringList names;
    // Kept as the English source text and translated at each use, because the table is built
    // before any translator is installed.
    const char *description;
};

// Must equal the context written out in each QT_TRANSLATE_NOOP, or the lookup finds no
// translation.
const char *const kContext = "CommandLine";

// The one list of options: the parser, the help and the manual page are made from it.
const OptionText kOptions[] = {
    {{QStringLiteral("h"), QStringLiteral("help")},
     QT_TRANSLATE_NOOP("CommandLine", "Show this help and exit.")},
    {{QStringLiteral("v"), QStringLiteral("version")},
     QT_TRANSLATE_NOOP("CommandLine", "Show the version and exit.")},
    {{QStringLiteral("replace")},
     QT_TRANSLATE_NOOP("CommandLine",
                       "Quit the Fenlo running in this session and take its place.")},
    {{QStringLiteral("settings")},
     QT_TRANSLATE_NOOP("CommandLine",
                       "Open the settings window, in the Fenlo already running if there is one.")},
};

// Gives back the source text itself while no translator is installed, so an early parse yields
// English errors.
QString translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// One-letter names get one dash and longer ones two: "h" and "help" become "-h, --help".
QString spelling(const QStringList &names)
{
    QStringList spelled;
    for (const QString &name : names)
        spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return spelled.join(QStringLiteral(", "));
}

// Qt's own options, spelled with one dash or two: those that take the next argument as their
// value, and those that stand alone. QGuiApplication and its xcb plugin remove them from the
// arguments before the program reads them.
const char *const kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowtitle",    "title",
    "qwindowicon",     "icon",
    "display",         "name",
    "visual",          "session",
    "qmljsdebugger",
};
const char *const kQtOptionsAlone[] = {"reverse", "testability", "nograb", "dograb", "sync"};

} // namespace

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        QString name = argument;
        // Index 0 is the program's name and is kept whatever it looks like.
        if (i > 0 && name.startsWith(QLatin1Char('-'))) {
            name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
            const auto is = [&](const char *option) { return name == QLatin1String(option); };
            // With "-platform xcb" both arguments go. As the last argument the option has no value
            // to take, so it is kept and the parser then reports it as unknown.
            if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), is) &&
                i + 1 < arguments.size()) {
                ++i;
                continue;
            }
            // The "qmljsdebugger=" form carries its value within itself, so the next argument
            // stays.
            if (std::any_of(std::begin(kQtOptionsAlone), std::end(kQtOptionsAlone), is) ||
                name.startsWith(QLatin1String("qmljsdebugger=")))
                continue;
        }
        kept << argument;
    }
    return kept;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    for (const OptionText &option : kOptions)
        parser.addOption(QCommandLineOption(option.names));
    // Unlike process(), parse() neither prints nor exits, and the options it did recognise can
    // still be queried after it returns false.
    const bool understood = parser.parse(arguments);

    CommandLine line;
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = CommandLine::Action::ShowHelp;
    } else if (parser.isSet(QStringLiteral("version"))) {
        line.action = CommandLine::Action::ShowVersion;
    } else if (!understood || !parser.unknownOptionNames().isEmpty()) {
        line.action = CommandLine::Action::Fail;
        const QStringList unknown = parser.unknownOptionNames();
        // Without an unknown name the failure is of another kind, such as a value given to a plain
        // switch ("--replace=x"), and the parser's own text explains it.
        line.error = unknown.isEmpty()
                         ? parser.errorText()
                         : translated(QT_TRANSLATE_NOOP("CommandLine", "Unknown option: %1"))
                               .arg(unknown.first());
    } else if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Fail;
        line.error = translated(QT_TRANSLATE_NOOP("CommandLine", "Unexpected argument: %1"))
                         .arg(parser.positionalArguments().first());
    } else {
        // Both may be set together; action keeps its default, Run.
        line.replace = parser.isSet(QStringLiteral("replace"));
        line.settings = parser.isSet(QStringLiteral("settings"));
    }
    return line;
}

QString helpText()
{
    QString text =
        translated(QT_TRANSLATE_NOOP("CommandLine", "Usage: fenlo [options]")) +
        QStringLiteral("\n\n") +
        translated(QT_TRANSLATE_NOOP(
            "CommandLine",
            "Fenlo keeps a black, notch-shaped panel on the top edge of the screen. Collapsed,\n"
            "it shows what is playing and when the volume, the brightness or the charger\n"
            "changes. When the pointer rests on it, it opens into a panel with music, files,\n"
            "calendar, notes, clipboard and monitor tabs. Its tray item offers Settings and\n"
            "Quit.")) +
        QStringLiteral("\n\n") +
        translated(QT_TRANSLATE_NOOP(
            "CommandLine",
            "One Fenlo runs in a desktop session. Starting another one only passes its\n"
            "request on to the running one (--settings opens its settings window) and ends.")) +
        QStringLiteral("\n\n") + translated(QT_TRANSLATE_NOOP("CommandLine", "Options:")) +
        QLatin1Char('\n');
    // The widest spelling, "-v, --version", has 13 characters, so names are padded to 15 and
    // descriptions line up after the two-blank indent.
    int width = 0;
    for (const OptionText &option : kOptions)
        width = std::max(width, int(spelling(option.names).size()));
    for (const OptionText &option : kOptions) {
        text += QStringLiteral("  ") + spelling(option.names).leftJustified(width + 2) +
                translated(option.description) + QLatin1Char('\n');
    }
    return text;
}

QString versionText()
{
    // FENLO_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    return QStringLiteral("fenlo " FENLO_VERSION "\n");
}
