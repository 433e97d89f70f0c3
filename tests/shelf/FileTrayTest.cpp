// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/FileTray.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store as another process would find it on disk: the INI file is copied to a fresh
// name, so nothing this process holds in memory can answer for it.
class FileTrayTest : public ::testing::Test
{
protected:
    QString storePath() const { return dir.filePath("fenlo.ini"); }

    // Copies the store and reads the copy, so the answer is what reached the disk and not what
    // QSettings objects on the same path share in memory. If there is no store file yet the copy
    // fails, the fresh settings are empty and `present` becomes false.
    QVariant storedOnDisk(bool *present = nullptr)
    {
        // QFile::copy does not overwrite, so a name used twice would leave the older copy in place
        // and the read would answer with old contents. The counter gives each copy its own name.
        const QString copy = dir.filePath(QString("copy-%1.ini").arg(++copies));
        QFile::copy(storePath(), copy);
        QSettings fresh(copy, QSettings::IniFormat);
        if (present)
            *present = fresh.contains("fenlo.tray");
        return fresh.value("fenlo.tray");
    }

    // The stored array as paths, texts and byte arrays alike; nothing when the key is gone.
    std::optional<QList<QByteArray>> storedList()
    {
        bool present = false;
        const QVariant value = storedOnDisk(&present);
        // An absent key and a stored empty array would both turn into an empty list below, so the
        // absent key leaves here as nullopt.
        if (!present)
            return std::nullopt;
        // The INI format gives back a list of one text as a bare text, and toList() on that would
        // be empty. Wrapping it makes one path and many paths look alike to the loop.
        const QVariantList members =
            value.metaType().id() == QMetaType::QString ? QVariantList{value} : value.toList();
        QList<QByteArray> paths;
        for (const QVariant &member : members)
            paths.append(member.metaType().id() == QMetaType::QByteArray
                             ? member.toByteArray()
                             : QFile::encodeName(member.toString()));
        return paths;
    }

    // A missing key fails the test but does not stop it: the caller goes on with an empty list.
    // Use it where the write is already done, as it reads once and does not wait.
    QList<QByteArray> storedPaths()
    {
        const auto paths = storedList();
        EXPECT_TRUE(paths) << "the key is gone";
        return paths.value_or(QList<QByteArray>());
    }

    // The tray writes beside the event loop: waits for the store on disk to hold `expected`.
    bool storedBecomes(const QList<QByteArray> &expected)
    {
        // Each poll takes a new copy of the file. An empty `expected` is met only by a stored
        // empty array, because nullopt never equals a list.
        return waitUntil([&] { return storedList() == expected; });
    }

    void seed(const QVariant &value)
    {
        QSettings store(storePath(), QSettings::IniFormat);
        store.setValue("fenlo.tray", value);
        // The seed must be in the file before a tray opens the store, so it is written out here at
        // once.
        store.sync();
    }

    // A file (or folder) made under the test's folder; its path as the file system has it.
    QByteArray make(const QByteArray &name, bool folder = false)
    {
        // The path is put together from bytes and handed to the system calls directly. A detour
        // through QString could alter names that are not valid UTF-8, which some tests depend on.
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        if (folder) {
            EXPECT_EQ(::mkdir(path.constData(), 0700), 0);
        } else {
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
            EXPECT_GE(fd, 0) << path.constData();
            ::close(fd);
        }
        return path;
    }

    static QList<QByteArray> pathsOf(const QList<QUrl> &urls)
    {
        QList<QByteArray> paths;
        // A URL with no local path becomes "?", which no absolute path equals, so it shows up as a
        // mismatch instead of silently shortening the list.
        for (const QUrl &url : urls)
            paths.append(FilePaths::localPath(url).value_or("?"));
        return paths;
    }

    QTemporaryDir dir;
    // Shared by the INI copies and by the copies of the counted store, so their numbers never
    // repeat within a test.
    int copies = 0;
};

} // namespace

TEST_F(FileTrayTest, LoadingKeepsExistingPathsInOrderAndWritesThemBack)
{
    const QByteArray a = make("a.txt"), c = make("c folder", true);
    const QByteArray gone = QFile::encodeName(dir.filePath("deleted.txt"));
    // Six entries of which two may stay: the deleted file, the second `a`, the relative path and
    // the empty text all go, leaving `a` and `c` in their stored order.
    seed(QStringList{QString(a), QString(gone), QString(c), QString(a), "relative/path", ""});

    QSettings store(storePath(), QSettings::IniFormat);
    FileTray tray(store);
    EXPECT_EQ(pathsOf(tray.items()), (QList<QByteArray>{a, c}));
    EXPECT_TRUE(storedBecomes({a, c})) << storedPaths().join(", ").constData();
}

TEST_F(FileTrayTest, AbsentOrMalformedStoreGivesAnEmptyTrayStoredAsAnEmptyArray)
{
    const QByteArray a = make("a.txt");
    // The invalid QVariant stands for no store file at all. The others put a value of the wrong
    // shape under the key, the last one a real list with no usable member.
    const QVariant cases[] = {QVariant(), QVariant(QRect(1, 2, 3, 4)), QVariant(42),
                              QVariant(QString()), QVariant(QVariantList{7, QRect()})};
    for (const QVariant &stored : cases) {
        // Each case starts without a file, so that nothing written by the previous tray can pass
        // for this one's result.
        QFile::remove(storePath());
        if (stored.isValid())
            seed(stored);
        {
            // The inner block ends the tray before the disk is read. Its write is finished by
            // then, so the check after the block needs no waiting.
            QSettings store(storePath(), QSettings::IniFormat);
            FileTray tray(store);
            EXPECT_TRUE(tray.items().isEmpty()) << stored.typeName();
        }
        EXPECT_TRUE(storedPaths().isEmpty()) << stored.typeName();
    }
    // Members of a wrong type are passed over; the good ones stay.
    seed(QVariantList{42, QString(a), QRect()});
    QSettings store(storePath(), QSettings::IniFormat);
    FileTray tray(store);
    EXPECT_EQ(pathsOf(tray.items()), QList<QByteArray>{a});
}

TEST_F(FileTrayTest, EveryChangeReachesTheDisk)
{
    const QByteArray a = make("a.txt"), b = make("b.png"), c = make("c", true);
    const QUrl urlA = FilePaths::fileUrl(a), urlB = FilePaths::fileUrl(b),
               urlC = FilePaths::fileUrl(c);
    QSettings store(storePath(), QSettings::IniFormat);
    FileTray tray(store);
    QSignalSpy changes(&tray, &FileTray::itemsChanged);

    // The steps build on each other on one tray: `expected` is the whole list after this step and
    // all before it, while `notifications` counts this step's signals alone.
    const struct
    {
        const char *step;
        std::function<void()> act;
        QList<QByteArray> expected;
        int notifications;
    } steps[] = {
        {"add A", [&] { tray.add(urlA); }, {a}, 1},
        {"add B", [&] { tray.add(urlB); }, {a, b}, 1},
        {"add C", [&] { tray.add(urlC); }, {a, b, c}, 1},
        {"add B again", [&] { tray.add(urlB); }, {a, b, c}, 0},
        {"add A as the drop's other spelling",
         [&] { tray.add(QUrl("file://localhost" + QString::fromUtf8(a))); },
         {a, b, c},
         0},
        {"add C with a trailing slash",
         [&] { tray.add(QUrl::fromLocalFile(c + "/")); },
         {a, b, c},
         0},
        {"add a web link", [&] { tray.add(QUrl("https://example.org/a.txt")); }, {a, b, c}, 0},
        {"add another machine's file",
         [&] { tray.add(QUrl("file://elsewhere/tmp/a.txt")); },
         {a, b, c},
         0},
        {"remove B", [&] { tray.remove(urlB); }, {a, c}, 1},
        {"remove what is not there", [&] { tray.remove(urlB); }, {a, c}, 0},
        {"empty", [&] { tray.empty(); }, {}, 1},
    };
    for (const auto &step : steps) {
        changes.clear();
        step.act();
        EXPECT_EQ(pathsOf(tray.items()), step.expected) << step.step;
        // For a step that changes nothing the disk already holds the expected list, so this passes
        // at once. It is the signal count that shows such a step was ignored.
        EXPECT_TRUE(storedBecomes(step.expected))
            << step.step << ": " << storedPaths().join(", ").constData();
        EXPECT_EQ(changes.count(), step.notifications) << step.step;
    }
}

namespace {

// A settings format that counts its writes: each is one rewrite and sync of the whole file.
std::atomic<int> formatWrites{0};

// The static local registers the format once per process, however often it is asked for.
// registerFormat takes plain function pointers, so the handlers cannot capture anything and the
// counter has to live outside them. It is atomic so that a write on another thread can be counted
// while the test polls.
QSettings::Format countedFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        "counted",
        [](QIODevice &device, QSettings::SettingsMap &map) {
            QDataStream in(&device);
            in >> map;
            return in.status() == QDataStream::Ok;
        },
        [](QIODevice &device, const QSettings::SettingsMap &map) {
            ++formatWrites;
            QDataStream out(&device);
            out << map;
            return out.status() == QDataStream::Ok;
        });
    return format;
}

} // namespace

TEST_F(FileTrayTest, ADropOfManyFilesIsOneChangeAndOneWrite)
{
    QList<QByteArray> paths;
    for (int i = 0; i < 300; ++i)
        paths.append(make("file " + QByteArray::number(i)));
    const QString file = dir.filePath("counted.store");
    // The drop has 351 entries: files 1 to 299, a web link at index 10, the first 50 entries over
    // again (the link among them), and file 0 at the very end. File 7 is in the tray beforehand,
    // so 299 files are new.
    QList<QUrl> drop;
    for (const QByteArray &path : paths.sliced(1))
        drop.append(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
    drop.insert(10, QUrl("https://example.org/a.txt"));
    drop.append(drop.first(50));
    drop.append(FilePaths::fileUrl(paths[0]));
    {
        QSettings store(file, countedFormat());
        FileTray tray(store);
        tray.add(FilePaths::fileUrl(paths[7]));
        // The list as it was before the drop is on disk: the drop's own write comes next.
        ASSERT_TRUE(waitUntil([&] {
            const QString copy = dir.filePath(QString("copy-%1.store").arg(++copies));
            QFile::copy(file, copy);
            return QSettings(copy, countedFormat()).value(FileTray::trayKey).toStringList() ==
                   QStringList{QString(paths[7])};
        }));
        // Taken only once file 7 is on disk. Read any earlier, that write could still be pending
        // and would be counted as one of the drop's.
        const int writesBefore = formatWrites;
        QSignalSpy changes(&tray, &FileTray::itemsChanged);
        tray.add(drop);
        EXPECT_EQ(changes.count(), 1);
        ASSERT_TRUE(waitUntil([&] { return formatWrites > writesBefore; }));
        // The wait above ends at the first write. The pause gives a second one time to happen, so
        // that a write per file would be noticed.
        QThread::msleep(200);
        EXPECT_EQ(formatWrites, writesBefore + 1);

        // File 7 keeps its place at the front, then come 1 to 6, 8 to 299 and finally 0, which was
        // last in the drop. The repeats and the link leave no trace.
        QList<QByteArray> expected{paths[7]};
        for (const QByteArray &path : paths.sliced(1)) {
            if (path != paths[7])
                expected.append(path);
        }
        expected.append(paths[0]);
        EXPECT_EQ(pathsOf(tray.items()), expected) << "the first place of each file is kept";

        changes.clear();
        tray.add(drop);
        QThread::msleep(200);
        EXPECT_EQ(changes.count(), 0) << "a drop of files all there already is no change";
        EXPECT_EQ(formatWrites, writesBefore + 1) << "and writes nothing";
    }
}

TEST_F(FileTrayTest, ANextLaunchShowsOnlyWhatStillExists)
{
    const QByteArray a = make("a.txt"), c = make("c.txt");
    {
        QSettings store(storePath(), QSettings::IniFormat);
        FileTray tray(store);
        tray.add(FilePaths::fileUrl(a));
        tray.add(FilePaths::fileUrl(c));
    }
    // The file goes only after the first tray is gone, so it is the next load that has to notice.
    ASSERT_EQ(::unlink(a.constData()), 0);
    // A launch reads the store as it is on disk.
    const QString copy = dir.filePath("next-launch.ini");
    QFile::copy(storePath(), copy);
    {
        QSettings store(copy, QSettings::IniFormat);
        FileTray tray(store);
        EXPECT_EQ(pathsOf(tray.items()), QList<QByteArray>{c});
    }
    // The second tray wrote its shortened list to the copy, while storedPaths() reads the usual
    // path. The copy is moved back there, and the old file must go first because QFile::copy
    // refuses an existing target.
    QFile::remove(storePath());
    QFile::copy(copy, storePath());
    EXPECT_EQ(storedPaths(), QList<QByteArray>{c});
}

// File names are bytes: every one of these must come back exactly, through the URL a drop
// carries, the store, and the next launch.
TEST_F(FileTrayTest, AnyFileNameSurvivesTheStoreUnchanged)
{
    const QByteArray names[] = {
        "latin1 caf\xe9.txt",                 // not UTF-8
        "bad \xff\xfe bytes",                 // not UTF-8 at all
        "two\nlines.txt",                     // a newline
        "comma, \"quotes\"; semi.txt",        // the INI list's own characters
        "percent %41 %zz.txt",                // percent signs that look like escapes
        "@ByteArray(x).txt",                  // QSettings' own marker
        " spaces at both ends ",              // trimmed by careless readers
        "back\\slash=eq#hash.txt",            // INI escapes and comments
        "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93.txt", // UTF-8
    };
    QList<QByteArray> paths;
    {
        QSettings store(storePath(), QSettings::IniFormat);
        FileTray tray(store);
        for (const QByteArray &name : names) {
            paths.append(make(name));
            // A drop hands over the encoded URL, as a file manager writes it.
            tray.add(QUrl::fromEncoded("file://" + paths.last().toPercentEncoding("/")));
        }
        EXPECT_EQ(pathsOf(tray.items()), paths);
    }
    EXPECT_EQ(storedPaths(), paths);

    const QString copy = dir.filePath("next-launch.ini");
    QFile::copy(storePath(), copy);
    {
        QSettings store(copy, QSettings::IniFormat);
        FileTray tray(store);
        EXPECT_EQ(pathsOf(tray.items()), paths) << "a name was lost or changed on the way";

        // One alone is stored as a lone value, which must read back the same. The tray
        // finishes its write before it goes.
        tray.setItems({FilePaths::fileUrl(paths[1])});
    }
    // The lone path is the one with the bytes 0xff and 0xfe, so the one-element form is tried with
    // a name that is not valid UTF-8.
    const QString single = dir.filePath("single.ini");
    QFile::copy(copy, single);
    QSettings singleStore(single, QSettings::IniFormat);
    FileTray reloaded(singleStore);
    EXPECT_EQ(pathsOf(reloaded.items()), QList<QByteArray>{paths[1]});
}

TEST(FilePathsTest, UrlsAndPathsMeetByteForByte)
{
    // A trailing slash is dropped except for the root, and "localhost" counts as this machine in
    // any case of letters. A NUL byte is refused because system calls would end the path there.
    // Other hosts, other schemes, relative and empty URLs have no local path.
    const struct
    {
        QUrl url;
        std::optional<QByteArray> path;
    } cases[] = {
        {QUrl::fromLocalFile("/tmp/a b.txt"), "/tmp/a b.txt"},
        {QUrl("file:///tmp/dir/"), "/tmp/dir"},
        {QUrl("file:///"), "/"},
        {QUrl::fromEncoded("file:///tmp/caf%E9"), QByteArray("/tmp/caf\xe9")},
        {QUrl::fromEncoded("file:///tmp/two%0Alines"), "/tmp/two\nlines"},
        {QUrl::fromEncoded("file://LOCALHOST/tmp/x"), "/tmp/x"},
        {QUrl::fromEncoded("file:///tmp/nul%00byte"), std::nullopt},
        {QUrl("file://server/share/x"), std::nullopt},
        {QUrl("https://example.org/x"), std::nullopt},
        {QUrl("x.txt"), std::nullopt},
        {QUrl(), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FilePaths::localPath(c.url), c.path) << c.url.toEncoded().constData();
        // Going back through fileUrl() must give the same bytes, which is checked only for the
        // rows that have a path.
        if (c.path)
            EXPECT_EQ(FilePaths::localPath(FilePaths::fileUrl(*c.path)), c.path);
    }
    EXPECT_EQ(FilePaths::displayName("/tmp/caf\xc3\xa9.txt"), QString::fromUtf8("café.txt"));
    // The root has no last component to show, so its name is the slash itself.
    EXPECT_EQ(FilePaths::displayName("/"), "/");
}
