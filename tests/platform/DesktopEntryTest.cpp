// Desktop entries written by other programs: whole lines, one group, a bounded file.
#include "platform/linux/DesktopEntry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Entry = QHash<QString, QString>;

// A line of `length` bytes that ends in `tail`, so that a reader that cuts lines at 4 KB
// would read the tail as a line of its own.
QByteArray longLine(const QByteArray &key, qsizetype length, const QByteArray &tail)
{
    return key + QByteArray(length - key.size() - tail.size(), 'x') + tail;
}

} // namespace

TEST(DesktopEntryTest, KeysOfTheEntryGroupFromWholeLines)
{
    const QByteArray comment4095 = longLine("Comment=", 4095, "Name=Evil");
    const QByteArray commentHuge = longLine("Comment=", 200000, "Name=Evil");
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
         "[Desktop Entry]\nName=Good\n" + comment4095 + "\n",
         {{"Name", "Good"}, {"Comment", QString::fromLatin1(comment4095.mid(8))}}},
        {"a long comment before the name",
         "[Desktop Entry]\n" + commentHuge + "\nName=Good\n",
         {{"Name", "Good"}, {"Comment", QString::fromLatin1(commentHuge.mid(8))}}},
        {"a long comment in another group opens no group",
         "[Desktop Action x]\n" + longLine("Comment=", 5000, "[Desktop Entry]") + "\nName=Evil\n",
         {}},
        {"a long comment in the entry closes no group",
         "[Desktop Entry]\n" + longLine("Comment=", 5000, "[Other]") + "\nName=Good\n",
         {{"Name", "Good"}, {"Comment", QString::fromLatin1(longLine("", 4992, "[Other]"))}}},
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
    for (const auto &c : cases)
        EXPECT_EQ(DesktopEntry::parse(c.bytes), c.entry) << c.what;
}

TEST(DesktopEntryTest, TheFileIsReadUpToItsBound)
{
    QTemporaryDir dir;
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
        file.write(head + QByteArray(c.size - head.size(), 'x'));
        file.close();
        EXPECT_EQ(DesktopEntry::read(path).value("Name"), c.read ? "Files" : "") << c.size;
    }
    EXPECT_TRUE(DesktopEntry::read(dir.filePath("missing.desktop")).isEmpty());
    EXPECT_TRUE(DesktopEntry::read(dir.path()).isEmpty());
}

TEST(DesktopEntryTest, EscapedValuesReadBackUnchanged)
{
    for (const QString &value :
         {QString("plain"), QString("a\\b"), QString("\\\\s"), QString("line\nbreak\ttab\rcr"),
          QString("\"q\\\"\" %%"), QString("\\")}) {
        const QByteArray file = "[Desktop Entry]\nX=" + DesktopEntry::escape(value).toUtf8() + "\n";
        EXPECT_EQ(DesktopEntry::parse(file).value("X"), value) << value.toStdString();
    }
}
