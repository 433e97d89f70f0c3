// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

namespace {

using Action = CommandLine::Action;

// Puts a program path in front, as in a real argument list, so the tests name only the arguments
// that matter.
CommandLine parsed(QStringList arguments)
{
    arguments.prepend("/usr/bin/fenlo");
    return parseCommandLine(arguments);
}

} // namespace

TEST(CommandLineTest, OptionsChooseWhatAStartDoes)
{
    // The mixed cases fix the precedence: help wins over version, and both win over an unknown
    // option. Next to --version, --replace reads as false, so the flags matter only for a normal
    // start. "--settings=yes" fails because the option takes no value.
    const struct
    {
        QStringList arguments;
        Action action;
        bool replace;
        bool settings;
    } cases[] = {
        {{}, Action::Run, false, false},
        {{"--replace"}, Action::Run, true, false},
        {{"--settings"}, Action::Run, false, true},
        {{"--settings", "--replace"}, Action::Run, true, true},
        {{"--help"}, Action::ShowHelp, false, false},
        {{"-h"}, Action::ShowHelp, false, false},
        {{"--version"}, Action::ShowVersion, false, false},
        {{"-v"}, Action::ShowVersion, false, false},
        // Help and version answer whatever else was given.
        {{"--replace", "--version"}, Action::ShowVersion, false, false},
        {{"--version", "--help"}, Action::ShowHelp, false, false},
        {{"-platform", "xcb", "--help"}, Action::ShowHelp, false, false},
        {{"--bogus", "-v"}, Action::ShowVersion, false, false},
        {{"--bogus"}, Action::Fail, false, false},
        {{"--replace", "-x"}, Action::Fail, false, false},
        {{"notes.txt"}, Action::Fail, false, false},
        {{"--settings=yes"}, Action::Fail, false, false},
    };
    for (const auto &c : cases) {
        const CommandLine line = parsed(c.arguments);
        const std::string given = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << given;
        EXPECT_EQ(line.replace, c.replace) << given;
        EXPECT_EQ(line.settings, c.settings) << given;
        // Ties the two together: a failure must carry a message, and any other action must leave
        // it empty.
        EXPECT_EQ(line.error.isEmpty(), c.action != Action::Fail) << given;
    }
}

TEST(CommandLineTest, QtsOwnOptionsAreLeftForQtBeforeTheDisplay)
{
    // An option with a value takes the next argument along, even one that looks like an option:
    // after "-name", "--replace" is gone. A trailing "-display" has no value and stays. Names must
    // match whole, so "-displays" stays, as does "--platform=xcb", whose value is not a separate
    // argument.
    const struct
    {
        QStringList arguments;
        QStringList kept;
    } cases[] = {
        {{}, {}},
        {{"-display", ":1", "--settings"}, {"--settings"}},
        {{"--platform", "wayland", "-qwindowtitle", "x y"}, {}},
        {{"-platformtheme", "gtk3", "-reverse", "--sync", "-qmljsdebugger=port:1"}, {}},
        {{"-name", "--replace"}, {}},
        // What Qt does not take stays for Fenlo to refuse or read.
        {{"--bogus", "-display", ":1"}, {"--bogus"}},
        {{"extra", "-platform", "xcb"}, {"extra"}},
        {{"-display"}, {"-display"}},
        {{"-displays", ":1"}, {"-displays", ":1"}},
        {{"--platform=xcb"}, {"--platform=xcb"}},
    };
    for (const auto &c : cases) {
        QStringList arguments = c.arguments;
        arguments.prepend("/usr/bin/fenlo");
        QStringList kept = c.kept;
        // The program path is part of the result too, so both lists get it.
        kept.prepend("/usr/bin/fenlo");
        EXPECT_EQ(withoutQtOptions(arguments), kept) << c.arguments.join(' ').toStdString();
    }
    // The program's own path is never taken for an option, whatever it is called.
    EXPECT_EQ(withoutQtOptions({"-display", "--version"}), QStringList({"-display", "--version"}));
}

TEST(CommandLineTest, RefusalsNameWhatWasNotUnderstood)
{
    // Looks only for the refused word, which leaves the wording of the message free to change.
    EXPECT_TRUE(parsed({"--bogus"}).error.contains("bogus"));
    EXPECT_TRUE(parsed({"notes.txt"}).error.contains("notes.txt"));
}

TEST(CommandLineTest, HelpListsEveryOptionOnALineOfItsOwn)
{
    const QStringList lines = helpText().split('\n');
    EXPECT_TRUE(lines.first().startsWith("Usage: fenlo"));
    for (const QString option : {"-h, --help", "-v, --version", "--replace", "--settings"}) {
        // Two spaces on each side of the option demand an entry of its own; a mention inside
        // another line does not count.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith("  " + option + "  ");
        });
        ASSERT_NE(line, lines.end()) << option.toStdString();
        // simplified() removes the indent and the column padding, so only real text counts: for
        // "--replace", 9 characters long, the line must exceed 19.
        EXPECT_GT(line->simplified().size(), option.size() + 10) << "no description";
    }
    // It fits a terminal.
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 100) << line.toStdString();
}

TEST(CommandLineTest, VersionIsTheBuildsVersion)
{
    // The macro is a string literal, joined with its neighbours at compile time.
    EXPECT_EQ(versionText(), QStringLiteral("fenlo " FENLO_VERSION "\n"));
}

TEST(CommandLineTest, EveryTextHasItsSpanishForm)
{
    // The English texts must be taken before the translator is installed, since the same calls
    // return Spanish afterwards.
    const QString english = helpText();
    const QString englishError = parsed({"--bogus"}).error;
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    // Installing a translator needs an application object.
    ASSERT_TRUE(QCoreApplication::instance());
    QCoreApplication::installTranslator(&spanish);
    const QStringList englishLines = english.split('\n');
    const QStringList spanishLines = helpText().split('\n');
    const QString spanishError = parsed({"--bogus"}).error;
    // Removed before the comparisons, so that later tests in this process get English again.
    QCoreApplication::removeTranslator(&spanish);

    for (const QString &line : englishLines) {
        // Blank lines are the same in both languages and would count as untranslated.
        if (!line.trimmed().isEmpty())
            EXPECT_FALSE(spanishLines.contains(line)) << "untranslated: " << line.toStdString();
    }
    EXPECT_NE(englishError, spanishError);
    EXPECT_TRUE(spanishError.contains("--bogus") || spanishError.contains("bogus"));
}
