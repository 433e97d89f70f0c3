// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file through Fenlo's own INI reader and writer: what Qt's INI format wrote reads
// the same, what Fenlo writes Qt's INI format reads the same, and files that would stop Qt's
// reader (a value nested deep, a huge file) cost Fenlo nothing but the bad part.
#include "app/SettingsFile.h"
#include "app/AppSettings.h"
#include "shelf/FileTray.h"
#include "shelf/QuickNote.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRect>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

using SettingsMap = QSettings::SettingsMap;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Equal values of equal types: the INI text keeps texts, byte arrays and lists apart.
::testing::AssertionResult sameValue(const QVariant &expected, const QVariant &actual)
{
    if (expected.metaType() == actual.metaType() && expected == actual)
        return ::testing::AssertionSuccess();
    const auto describe = [](const QVariant &value) {
        QString text;
        QDebug(&text) << value;
        return text.toStdString();
    };
    return ::testing::AssertionFailure()
           << "expected " << describe(expected) << ", got " << describe(actual);
}

::testing::AssertionResult sameMap(const SettingsMap &expected, const SettingsMap &actual)
{
    if (expected.keys() != actual.keys())
        return ::testing::AssertionFailure()
               << "expected keys " << expected.keys().join(' ').toStdString() << ", got "
               << actual.keys().join(' ').toStdString();
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (auto same = sameValue(it.value(), actual.value(it.key())); !same)
            return same << " under " << it.key().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Bytes as escapes only, so that any byte can stand in a value.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray text;
    for (const char byte : bytes)
        text += "\\x" + QByteArray::number(uchar(byte), 16);
    return text;
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // Each file once: QSettings keeps what it read of a file name for the whole process.
    QString freshPath() { return dir.filePath(QStringLiteral("s%1.ini").arg(++files)); }

    // The text Qt's INI format writes for one key.
    QByteArray qtWrites(const QString &key, const QVariant &value)
    {
        const QString path = freshPath();
        {
            QSettings qt(path, QSettings::IniFormat);
            qt.setValue(key, value);
        }
        return bytesOf(path);
    }

    // What Qt's INI format reads from a text under Fenlo's keys.
    SettingsMap qtReads(const QByteArray &text)
    {
        const QString path = freshPath();
        writeBytes(path, text);
        QSettings qt(path, QSettings::IniFormat);
        SettingsMap map;
        for (const QString &key : qt.allKeys()) {
            if (key.startsWith("fenlo.") && !key.contains('/'))
                map.insert(key, qt.value(key));
        }
        return map;
    }

    QTemporaryDir dir;
    int files = 0;
};

// What the tray and the note put in the file, and texts that need every rule of the format.
const QList<QVariant> &storedValues()
{
    static const QList<QVariant> values = {
        QString("music"),
        QString(),
        QString("a, b; c = \"d\"\n\\e\tf"),
        QString("  blanks around  "),
        QString(" "),
        QString("@Variant(\\0\\0\\0\\t)"),
        QString("@"),
        QString("@@"),
        QString("nul") + QChar(0) + "7 then a digit",
        QString(QChar(1)) + "F after a control character",
        QString("\x7f\x1b[0m"),
        QString::fromUtf8("é ü ñ 日本語 😀 \u200b"),
        QString("line\r\nbreaks\n\nand a \"quote"),
        QString("trailing backslash\\"),
        QString("x;y=z"),
        QVariant(0.2),
        QVariant(0.30000000000000004),
        QVariant(5.0),
        QVariant(true),
        QVariant(false),
        QStringList(),
        QStringList{"one"},
        QStringList{"one, two"},
        QStringList{""},
        QStringList{"", ""},
        QStringList{"monitor", "notes", "clipboard"},
        QStringList{"/home/me/Holiday, 2024/\"best\" photo.png", "/tmp/line\nbreak.txt",
                    QString::fromUtf8("/tmp/ñandú/日本.txt"), "/tmp/trailing space ", " /leading",
                    "@home", "/tmp/back\\slash", "/tmp/semi;colon=equal"},
        QVariantList{QByteArray("/tmp/\xff\xfe not UTF-8")},
        QVariantList{QString("/tmp/alone")},
        QVariantList{QString("/home/a,b"), QByteArray("/tmp/\xe9t\xe9"), QString("@x")},
        QVariantList{QByteArray("/tmp/\x01") + "1", QByteArray("/tmp/)"), QByteArray("")},
        QByteArray("/tmp/\x80\xff"),
    };
    return values;
}

} // namespace

TEST_F(SettingsFileTest, WritesWhatQtsIniFormatWrites)
{
    for (const QVariant &value : storedValues()) {
        const QByteArray qt = qtWrites("fenlo.value", value);
        EXPECT_EQ(SettingsFile::serialize({{"fenlo.value", value}}), qt) << qt.constData();
    }
}

TEST_F(SettingsFileTest, ReadsWhatQtsIniFormatReads)
{
    for (const QVariant &value : storedValues()) {
        const QByteArray text = qtWrites("fenlo.value", value);
        const SettingsMap fenlo = SettingsFile::parse(text);
        ASSERT_TRUE(fenlo.contains("fenlo.value")) << text.constData();
        EXPECT_TRUE(sameValue(qtReads(text).value("fenlo.value"), fenlo.value("fenlo.value")))
            << text.constData();
    }
}

// Hand-made files: comments, sections, line ends, quotes over lines, escapes of every kind.
TEST_F(SettingsFileTest, ReadsOddTextsAsQtsIniFormatDoes)
{
    const QByteArray texts[] = {
        "fenlo.a=before any section\n[General]\nfenlo.b=  spaced out  \n",
        "\xef\xbb\xbf[general]\r\nfenlo.a=crlf\r\nfenlo.b=x\r\n",
        "; comment\n  ;indented comment\n[General]\nfenlo.a=1 ; trailing comment\nfenlo.b=\"in ; "
        "quotes\"\n",
        "[General]\nfenlo.a=\"over\nlines\"\nfenlo.b=after\n",
        "[General]\nfenlo.a=\\x41\\x4a\\x263a\\101\\0\\q\\\nfenlo.b=\\x\n",
        "[General]\nfenlo.a=continued \\\n   here\nfenlo.b=tab\\t\n",
        "[General]\nfenlo.a=a , \"b\" ,c,  \nfenlo.b=\"\"\nfenlo.c=,\n",
        "[General]\nfenlo.a=\"unterminated\nfenlo.b=swallowed\n",
        "[General]\n%66enlo.a=escaped key\nfenlo%2Eb=also\nfenlo.%U65E5=wide\n",
        "[General]\nfenlo.a=first\nfenlo.a=second\n[General]\nfenlo.a=third\n",
        "[General]\nfenlo.a=@ByteArray(\\xff\\0)\nfenlo.b=@String(x\\0y)\nfenlo.c=@Invalid()\n",
        "[General]\nfenlo.a=@foo\nfenlo.b=@, x\nfenlo.c=@@a, b\nfenlo.d=@ByteArray(x), y\n",
        "[General]\nfenlo.a=@Variant(\\0\\0\\0\\x1\\x1)\nfenlo.b=@Variant(\\0\\0\\0\\x6?"
        "\\xe0\\0\\0\\0\\0\\0\\0)\n",
        "[General]\nfenlo.a=@Variant("
        "\\0\\0\\0\\v\\0\\0\\0\\x2\\0\\0\\0\\x2\\0x\\xff\\xff\\xff\\xff)\n",
        "[General]\nfenlo.a=\xc3\xa9\xff raw bytes\nfenlo.b=\"=\"\n = no key\nno equals\n",
        "[%General]\nfenlo.a=not the general section\n[fenlo]\nb=nor "
        "this\n[General\nfenlo.c=open\n",
    };
    for (const QByteArray &text : texts)
        EXPECT_TRUE(sameMap(qtReads(text), SettingsFile::parse(text))) << text.constData();
}

// Qt's INI reader drops a byte-order mark that comes first in a value, even after escapes, so
// Fenlo writes one escaped.
TEST_F(SettingsFileTest, ByteOrderMarksComeBack)
{
    const QChar mark(0xfeff);
    const SettingsMap values{{"fenlo.a", QString(mark) + "x"},
                             {"fenlo.b", QString("\n") + mark + mark},
                             {"fenlo.c", QStringList{QString(mark), "y"}}};
    const QByteArray text = SettingsFile::serialize(values);
    EXPECT_TRUE(sameMap(values, qtReads(text))) << text.constData();
    EXPECT_TRUE(sameMap(values, SettingsFile::parse(text))) << text.constData();
}

TEST_F(SettingsFileTest, KeepsOnlyFenloKeys)
{
    const QByteArray text = "[General]\nfenlo.a=1\nother=2\nfenlo=3\n"
                            "[fenlo]\nb=4\n[General]\nfenlo.c=5\nfenlo.d\\e=6\n";
    EXPECT_EQ(SettingsFile::parse(text), (SettingsMap{{"fenlo.a", "1"}, {"fenlo.c", "5"}}));
    EXPECT_EQ(SettingsFile::serialize({{"fenlo.a", "1"}, {"other", "2"}, {"fenlo/x", "3"}}),
              "[General]\nfenlo.a=1\n");
    EXPECT_EQ(SettingsFile::serialize({{"other", "2"}}), "");
}

// Only flat values: a list in a list, and types Fenlo never stores, read as absent; the keys
// around them stay.
TEST_F(SettingsFileTest, ValuesThatNestOrAreNotFenlosReadAsAbsent)
{
    const auto streamed = [](const QVariant &value) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
        return bytes;
    };
    const QList<QVariant> foreign = {
        QVariantList{QVariantList{QString("inner")}},
        QVariantList{QStringList{"a", "b"}},
        QVariantList{QVariantList{}, QString("x")},
        QVariantMap{{"a", 1}},
        QRect(1, 2, 3, 4),
        QDateTime::fromSecsSinceEpoch(0),
        QVariantList{QVariant()},
    };
    for (const QVariant &value : foreign) {
        const QByteArray text = qtWrites("fenlo.value", value) + "fenlo.kept=yes\n";
        EXPECT_EQ(SettingsFile::parse(text), (SettingsMap{{"fenlo.kept", "yes"}}))
            << text.constData();
        // Nor are they written.
        EXPECT_EQ(SettingsFile::serialize({{"fenlo.value", value}}), "");
    }
    // A list of texts streamed whole is flat, and kept.
    EXPECT_EQ(SettingsFile::parse("fenlo.list=@Variant(" +
                                  escaped(streamed(QStringList{"a", "b"})) + ")\n"),
              (SettingsMap{{"fenlo.list", QStringList{"a", "b"}}}));
    // Counts the bytes cannot hold fail before anything is set aside for them.
    const QByteArray claims[] = {
        QByteArray::fromHex("00000009ffffffff"),       QByteArray::fromHex("0000000bfffffffe"),
        QByteArray::fromHex("0000000a7ffffffe"),       QByteArray::fromHex("0000000c7fffffff00"),
        QByteArray::fromHex("0000000a00000003000000"),
    };
    for (const QByteArray &claim : claims) {
        const QByteArray text = "fenlo.value=@Variant(" + escaped(claim) + ")\nfenlo.kept=yes\n";
        EXPECT_EQ(SettingsFile::parse(text), (SettingsMap{{"fenlo.kept", "yes"}}))
            << claim.toHex().constData();
    }
}

// A file of commas would cost far more memory than its size as a list; a longer list than the
// shelf could ever hold is not read, nor written.
TEST_F(SettingsFileTest, ListsLongerThanTheCapAreNeitherReadNorWritten)
{
    const qsizetype cap = SettingsFile::maxListMembers;
    const auto membersRead = [](const QByteArray &text) {
        return SettingsFile::parse(text).value("fenlo.tray").toList().size();
    };
    EXPECT_EQ(membersRead("fenlo.tray=" + QByteArray(cap - 1, ',')), cap);
    EXPECT_EQ(membersRead("fenlo.tray=" + QByteArray(cap, ',')), 0);
    EXPECT_EQ(membersRead("fenlo.tray=" + QByteArray(cap * 10, ',')), 0);
    for (const qsizetype count : {cap, cap + 1}) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << QVariant(QStringList(count, "/"));
        EXPECT_EQ(membersRead("fenlo.tray=@Variant(" + escaped(bytes) + ")"),
                  count == cap ? cap : 0);
    }

    const QString path = freshPath();
    QSettings store(path, SettingsFile::format());
    store.setValue("fenlo.tray", QStringList(cap, "/x"));
    store.sync();
    const QByteArray saved = bytesOf(path);
    EXPECT_EQ(SettingsFile::parse(saved).value("fenlo.tray").toList().size(), cap);
    store.setValue("fenlo.tray", QStringList(cap + 1, "/x"));
    store.sync();
    EXPECT_EQ(bytesOf(path), saved);
}

// The file from the hardening report: a list nested 40,000 deep (680 KB) stops Qt's INI
// reader with a stack overflow at every start.
TEST_F(SettingsFileTest, ValueNestedFortyThousandDeepIsLeftOutAndEveryOtherKeyKept)
{
    QByteArray deep = "@Variant(";
    for (int level = 0; level < 40000; ++level)
        deep += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    deep += "\\0\\0\\0\\n\\0\\0\\0\\0)";
    const QString path = freshPath();
    writeBytes(path, "[General]\n"
                     "fenlo.haptics=false\n"
                     "fenlo.hiddenTabs=monitor, calendar\n"
                     "fenlo.openDelay=0.2\n"
                     "fenlo.deep=" +
                         deep +
                         "\n"
                         "fenlo.note=Buy milk\\nand bread\n"
                         "fenlo.tray=" +
                         deep +
                         ", /tmp/a\n"
                         "other.deep=" +
                         deep +
                         "\n"
                         "[Other]\n"
                         "deep=" +
                         deep + "\n");
    ASSERT_GT(QFileInfo(path).size(), 4 * 680 * 1000);

    {
        QSettings store(path, SettingsFile::format());
        AppSettings settings(store);
        EXPECT_FALSE(settings.haptics());
        EXPECT_EQ(settings.hiddenTabs(), (QSet<QString>{"monitor", "calendar"}));
        EXPECT_EQ(settings.openDelay(), 0.2);
        EXPECT_EQ(store.value("fenlo.note"), QString("Buy milk\nand bread"));
        EXPECT_EQ(store.allKeys(), (QStringList{"fenlo.haptics", "fenlo.hiddenTabs", "fenlo.note",
                                                "fenlo.openDelay"}));
        settings.setShowMediaIndicator(false);
    }
    // The first write leaves the file with Fenlo's keys only, which Qt's INI reader takes.
    EXPECT_LT(QFileInfo(path).size(), 200);
    EXPECT_TRUE(sameMap(qtReads(bytesOf(path)),
                        SettingsMap{{"fenlo.haptics", "false"},
                                    {"fenlo.hiddenTabs", QStringList{"monitor", "calendar"}},
                                    {"fenlo.note", "Buy milk\nand bread"},
                                    {"fenlo.openDelay", "0.2"},
                                    {"fenlo.showMedia", "false"}}));
}

TEST_F(SettingsFileTest, TrayPathsAndALongNoteComeBackExactly)
{
    // Names the file system allows: commas, quotes, line breaks, blanks at the ends,
    // backslashes, other scripts, and bytes that are not UTF-8.
    const QByteArray names[] = {
        "Holiday, 2024",
        "\"best\" photo.png",
        "line\nbreak.txt",
        " leading blank",
        "trailing blank ",
        "back\\slash",
        "semi;colon=equal",
        "@home",
        "\xc3\xb1"
        "and\xc3\xba 日本.txt",
        "\xff\xfe latin-1 \xe9t\xe9",
        "tab\there",
    };
    QString note;
    QRandomGenerator random(7);
    const QString pieces[] = {
        "plain words ", "\n", "\"quoted\" ",           "a,b;c=d ", QString::fromUtf8("ñ日😀"),
        "\\",           "\t", QString(QChar(1)) + "F "};
    while (note.size() < QuickNote::maxLength)
        note += pieces[random.bounded(int(std::size(pieces)))];
    note.truncate(QuickNote::cutLength(note, QuickNote::maxLength)); // the longest note

    const QString path = freshPath();
    QList<QUrl> dropped;
    {
        QSettings store(path, SettingsFile::format());
        FileTray tray(store);
        FakeTimers timers;
        QuickNote quickNote(store, timers);
        for (const QByteArray &name : names) {
            const QByteArray file = QFile::encodeName(dir.path()) + '/' + name;
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
            ASSERT_GE(fd, 0) << name.constData();
            ::close(fd);
            dropped.append(FilePaths::fileUrl(file));
            tray.add(dropped.last());
        }
        quickNote.setText(note);
        quickNote.flush();
    }
    // Names that are not UTF-8 are beyond QTemporaryDir's own clean-up.
    const auto removeFiles = qScopeGuard([&] {
        for (const QUrl &url : dropped)
            ::unlink(FilePaths::localPath(url).value_or("").constData());
    });
    EXPECT_GT(QFileInfo(path).size(), 1'400'000);
    EXPECT_LT(QFileInfo(path).size(), SettingsFile::maxBytes);

    // A new process, through Fenlo's store and through Qt's INI format alike.
    for (const auto format : {SettingsFile::format(), QSettings::IniFormat}) {
        const QString again = freshPath();
        ASSERT_TRUE(QFile::copy(path, again));
        QSettings store(again, format);
        FakeTimers timers;
        EXPECT_EQ(FileTray(store).items(), dropped);
        EXPECT_EQ(QuickNote(store, timers).text(), note);
    }
}

TEST_F(SettingsFileTest, FileLargerThanTheBoundIsSetAsideAndFenloStartsFresh)
{
    const QString path = freshPath();
    const QByteArray start = "[General]\nfenlo.haptics=false\nfenlo.note=kept aside\n";
    writeBytes(path, start);
    // 100 MB, most of it a hole: the file claims the size without the disk.
    ASSERT_TRUE(QFile::resize(path, 100'000'000));

    QSettings store(path, SettingsFile::format());
    AppSettings settings(store);
    EXPECT_TRUE(settings.haptics());
    EXPECT_TRUE(store.allKeys().isEmpty());

    const auto notice = SettingsFile::setAsideIfTooLarge(store);
    ASSERT_TRUE(notice.has_value());
    const QString backup = path + ".damaged";
    EXPECT_EQ(*notice, QString("fenlo: the settings file %1 is larger than 16 MiB; it is kept as "
                               "%2 and Fenlo starts with its default settings.\n")
                           .arg(path, backup));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(backup).size(), 100'000'000);
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.read(start.size()), start);

    // From here on the store is an ordinary, small one.
    settings.setOpenDelay(0.5);
    EXPECT_EQ(qtReads(bytesOf(path)), (SettingsMap{{"fenlo.openDelay", "0.5"}}));
    EXPECT_FALSE(SettingsFile::setAsideIfTooLarge(store).has_value());
    QSettings again(freshPath(), SettingsFile::format());
    EXPECT_FALSE(SettingsFile::setAsideIfTooLarge(again).has_value());
}

TEST_F(SettingsFileTest, NoticeInSpanish)
{
    const QString path = freshPath();
    writeBytes(path, "");
    ASSERT_TRUE(QFile::resize(path, SettingsFile::maxBytes + 1));
    QSettings store(path, SettingsFile::format());
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    const auto notice = SettingsFile::setAsideIfTooLarge(store);
    QCoreApplication::removeTranslator(&spanish);
    EXPECT_EQ(notice, QString::fromUtf8("fenlo: el archivo de ajustes %1 ocupa más de 16 MiB; se "
                                        "guarda como %1.damaged y Fenlo empieza con los ajustes "
                                        "predeterminados.\n")
                          .arg(path));
}

TEST_F(SettingsFileTest, FileOfExactlyTheBoundIsRead)
{
    for (const qint64 size : {SettingsFile::maxBytes, SettingsFile::maxBytes + 1}) {
        const QString path = freshPath();
        writeBytes(path, "[General]\nfenlo.haptics=false\n");
        ASSERT_TRUE(QFile::resize(path, size));
        QSettings store(path, SettingsFile::format());
        EXPECT_EQ(store.contains("fenlo.haptics"), size == SettingsFile::maxBytes) << size;
    }
}

// Fenlo never writes a file it would not read: the file keeps what was saved last until the
// values fit again.
TEST_F(SettingsFileTest, ValuesLargerThanTheBoundAreNotWritten)
{
    const QString path = freshPath();
    QSettings store(path, SettingsFile::format());
    AppSettings settings(store);
    settings.setHaptics(false);
    const QByteArray saved = bytesOf(path);

    store.setValue("fenlo.note", QString(SettingsFile::maxBytes, 'x'));
    settings.setShowChargeNotice(false);
    EXPECT_EQ(store.status(), QSettings::AccessError);
    EXPECT_EQ(bytesOf(path), saved);

    store.setValue("fenlo.note", QString(1000, 'x'));
    store.sync();
    EXPECT_TRUE(sameMap(qtReads(bytesOf(path)), SettingsMap{{"fenlo.haptics", "false"},
                                                            {"fenlo.note", QString(1000, 'x')},
                                                            {"fenlo.showCharge", "false"}}));
}

// A device that never ends and claims no size is read only up to the bound.
TEST_F(SettingsFileTest, EndlessDeviceIsReadOnlyUpToTheBound)
{
    class Endless : public QIODevice
    {
    public:
        qint64 given = 0;
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 size) override
        {
            std::fill_n(data, size, 'x');
            given += size;
            return size;
        }
        qint64 writeData(const char *, qint64) override { return -1; }
    } endless;
    ASSERT_TRUE(endless.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map{{"fenlo.stale", 1}};
    EXPECT_TRUE(SettingsFile::read(endless, map));
    EXPECT_TRUE(map.isEmpty());
    EXPECT_LE(endless.given, SettingsFile::maxBytes + (1 << 20));
}

// The file keeps its place and its name, where Fenlo's INI files have always been.
TEST_F(SettingsFileTest, UserStoreIsTheIniFileInTheConfigFolder)
{
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QSettings store(SettingsFile::format(), QSettings::UserScope, "fenlo", "fenlo");
    EXPECT_EQ(store.fileName(), dir.filePath("fenlo/fenlo.ini"));
    store.setValue("fenlo.haptics", false);
    store.sync();
    EXPECT_EQ(
        QSettings(dir.filePath("fenlo/fenlo.ini"), QSettings::IniFormat).value("fenlo.haptics"),
        "false");
}
