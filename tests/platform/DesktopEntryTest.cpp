// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entries written by other programs: whole lines, one group, a bounded file.
#include "platform/linux/DesktopEntry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Entry = QHash<QString, QString>;

// A line whose tail starts at byte 4095, where a reader that cuts lines into 4 KB pieces
// would start a line of its own.
QByteArray cutAt4K(const QByteArray &key, const QByteArray &tail)
{
    // The filler brings the key to exactly 4095 bytes: "Comment=" has 8, so 4087 x's follow. A key
    // longer than 4095 bytes would make the count negative.
    return key + QByteArray(4095 - key.size(), 'x') + tail;
}

} // namespace

TEST(DesktopEntryTest, KeysOfTheEntryGroupFromWholeLines)
{
    // Were the line cut at 4 KB, its tail would read as a second Name. The expected value takes
    // mid(8) to drop "Comment=" and keep the rest whole.
    const QByteArray comment = cutAt4K("Comment=", "Name=Evil");
    const struct
    {
        const char *what;
        QByteArray bytes;
        Entry entry;
    } cases[] = {
        {"plain",
         "[Desktop Entry]\nName=Files\nExec=nautilus\n",
         {{"Name", "Files"}, {"Exec", "nautilus"}}},
        {"blanks, comments, CRLF, no last line break",
         "# made by hand\r\n\r\n[Desktop Entry]\r\n Name = Files \r\n#Name=Old\r\nType=Application",
         {{"Name", "Files"}, {"Type", "Application"}}},
        {"other groups",
         "[Desktop Action new]\nName=New Window\n[Desktop Entry]\nName=Files\n",
         {{"Name", "Files"}}},
        {"a long comment holds its tail",
         "[Desktop Entry]\nName=Good\n" + comment + "\n",
         {{"Name", "Good"}, {"Comment", QString::fromLatin1(comment.mid(8))}}},
        {"a long comment before the name",
         "[Desktop Entry]\nComment=" + QByteArray(200000, 'x') + "\nName=Good\n",
         {{"Name", "Good"}, {"Comment", QString(200000, 'x')}}},
        {"a long comment in another group opens no group",
         "[Desktop Action x]\n" + cutAt4K("Comment=", "[Desktop Entry]") + "\nName=Evil\n",
         {}},
        {"a long comment in the entry closes no group",
         "[Desktop Entry]\n" + cutAt4K("Comment=", "[Other]") + "\nName=Good\n",
         {{"Name", "Good"}, {"Comment", QString::fromLatin1(cutAt4K("", "[Other]").mid(8))}}},
        {"string escapes",
         "[Desktop Entry]\nName=\\sA\\tB\\nC\\rD\\\\E\\;F\\\n",
         {{"Name", " A\tB\nC\rD\\E\\;F\\"}}},
        {"Exec quoting stays for the command line",
         "[Desktop Entry]\nExec=\"/opt/a\\\\\"b\\\\$c\\\\\\\\d\" %U\n",
         {{"Exec", "\"/opt/a\\\"b\\$c\\\\d\" %U"}}},
        {"not UTF-8", "[Desktop Entry]\nName=caf\xe9\n", {{"Name", "caf\uFFFD"}}},
        {"no group", "Name=Files\n", {}},
        {"empty", "", {}},
    };
    // The whole map is compared, so a key that should not have been read fails the case as surely
    // as a missing one.
    for (const auto &c : cases)
        EXPECT_EQ(DesktopEntry::parse(c.bytes), c.entry) << c.what;
}

TEST(DesktopEntryTest, TheFileIsReadUpToItsBound)
{
    QTemporaryDir dir;
    // The head ends inside a comment value, so any amount of filler keeps the entry well formed
    // and size alone decides whether it is read.
    const QByteArray head = "[Desktop Entry]\nName=Files\nComment=";
    const struct
    {
        qint64 size;
        bool read;
    } cases[] = {{DesktopEntry::maxFileBytes, true}, {DesktopEntry::maxFileBytes + 1, false}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.desktop").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Subtracting the head makes the file exactly the size under test: the bound itself is
        // still read, one byte more is not.
        file.write(head + QByteArray(c.size - head.size(), 'x'));
        file.close();
        // A refused file gives an empty map, whose missing Name compares equal to the empty text.
        EXPECT_EQ(DesktopEntry::read(path).value("Name"), c.read ? "Files" : "") << c.size;
    }
    EXPECT_TRUE(DesktopEntry::read(dir.filePath("missing.desktop")).isEmpty());
    // A folder can stand where a file is expected; it reads as an empty entry too.
    EXPECT_TRUE(DesktopEntry::read(dir.path()).isEmpty());
}

TEST(DesktopEntryTest, EscapedValuesReadBackUnchanged)
{
    // The third value is two backslashes and an s. Written unescaped it would come back with one
    // backslash, so escape() has to double each of them.
    for (const QString &value :
         {QString("plain"), QString("a\\b"), QString("\\\\s"), QString("line\nbreak\ttab\rcr"),
          QString("\"q\\\"\" %%"), QString("\\")}) {
        // parse() reads keys only inside the entry group, hence the header. A raw line break in
        // the value would end the line early, so it must be escaped as well.
        const QByteArray file = "[Desktop Entry]\nX=" + DesktopEntry::escape(value).toUtf8() + "\n";
        EXPECT_EQ(DesktopEntry::parse(file).value("X"), value) << value.toStdString();
    }
}

TEST(DesktopEntryTest, LocalizedValueInTheFirstLanguageTheEntryHas)
{
    // The blank German name is there to be passed over: "de-DE" falls back to the plain Name.
    const Entry entry = {{"Name", "Harbour"},
                         {"Name[es]", "Puerto"},
                         {"Name[es_MX]", "Puerto MX"},
                         {"Name[sr@latin]", "Luka"},
                         {"Name[sr]", "Лука"},
                         {"Name[zh_CN]", "港口"},
                         {"Name[de]", ""}};
    const struct
    {
        QStringList languages;
        QString name;
    } cases[] = {
        {{"es-MX"}, "Puerto MX"},
        {{"es_MX.UTF-8"}, "Puerto MX"},
        {{"es-ES"}, "Puerto"},
        {{"es"}, "Puerto"},
        {{"sr_RS@latin"}, "Luka"},
        {{"sr-RS"}, "Лука"},
        {{"zh-Hans-CN"}, "港口"},
        {{"fr-FR", "es-ES"}, "Puerto"},
        {{"de-DE"}, "Harbour"},
        {{"C"}, "Harbour"},
        {{""}, "Harbour"},
        {{}, "Harbour"},
    };
    // Dashes match underscores, and an encoding such as .UTF-8 or a script such as Hans is
    // dropped. "sr_RS@latin" finds sr@latin before the plain sr, and "fr-FR" has no name here, so
    // the next language in the list is tried.
    for (const auto &c : cases)
        EXPECT_EQ(DesktopEntry::localized(entry, "Name", c.languages), c.name)
            << c.languages.join(',').toStdString();
}
