// SPDX-License-Identifier: GPL-3.0-or-later
// A shelf of thousands of files: dropping them, storing them, loading them and showing them
// takes time in step with the count and never holds up the event loop for long.
#include "app/AppSettings.h"
#include "notch/NotchRootModel.h"
#include "notch/NotchState.h"
#include "shelf/FileIconProvider.h"
#include "shelf/FileTray.h"
#include "shelf/FilesViewModel.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long this thread has waited, ready to run, for a CPU: the scheduler's own count. On a
// busy machine that wait is the machine's cost, not the code's.
qint64 nanosecondsWaitedForCpu()
{
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    return schedstat.readAll().split(' ').value(1).toLongLong();
}

// Time this thread was held, by running or by waiting on anything but a free CPU.
class HeldTime
{
public:
    HeldTime() { restart(); }
    void restart()
    {
        m_clock.start();
        m_waited = nanosecondsWaitedForCpu();
    }
    qint64 milliseconds() const
    {
        return (m_clock.nsecsElapsed() - (nanosecondsWaitedForCpu() - m_waited)) / 1000000;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_waited = 0;
};

// The longest the event loop went without turning, from a timer that asks every 10 ms.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.milliseconds());
            m_longestSeen = std::max(m_longestSeen, m_seenSinceLast.restart());
            m_sinceLast.restart();
        });
        m_timer.start(10);
        m_seenSinceLast.start();
    }
    // Not counting time the thread only waited for a CPU.
    qint64 longest() const { return std::max(m_longest, m_sinceLast.milliseconds()); }
    // As a clock on the wall saw it.
    qint64 longestSeen() const { return std::max(m_longestSeen, m_seenSinceLast.elapsed()); }

private:
    QTimer m_timer;
    HeldTime m_sinceLast;
    QElapsedTimer m_seenSinceLast;
    qint64 m_longest = 0;
    qint64 m_longestSeen = 0;
};

// CPU time of the whole process, all threads.
qint64 processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class LargeTrayTest : public ::testing::Test
{
protected:
    QString storePath() const { return dir.filePath("fenlo.ini"); }

    // `count` empty files, their paths in order.
    QList<QByteArray> makeFiles(int count)
    {
        const QByteArray folder = QFile::encodeName(dir.path()) + "/files";
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        QList<QByteArray> paths;
        for (int i = 0; i < count; ++i) {
            paths.append(folder + "/file " + QByteArray::number(i) + ".txt");
            const int fd = ::open(paths.last().constData(), O_CREAT | O_WRONLY, 0600);
            EXPECT_GE(fd, 0);
            ::close(fd);
        }
        return paths;
    }

    // The stored paths as a new process would read them from disk.
    QList<QByteArray> storedOnDisk()
    {
        const QString copy = dir.filePath(QString("copy-%1.ini").arg(++copies));
        QFile::copy(storePath(), copy);
        QList<QByteArray> paths;
        for (const QString &path : QSettings(copy, QSettings::IniFormat)
                                       .value(QLatin1String(FileTray::trayKey))
                                       .toStringList())
            paths.append(QFile::encodeName(path));
        return paths;
    }

    static QList<QUrl> urlsOf(const QList<QByteArray> &paths)
    {
        QList<QUrl> urls;
        for (const QByteArray &path : paths)
            urls.append(FilePaths::fileUrl(path));
        return urls;
    }

    // The files tab as the panel shows it, over `model`.
    std::unique_ptr<QObject> showFilesTab(FilesViewModel &model)
    {
        if (!engine.imageProvider(FileIconProvider::id)) {
            FileIcons::useInstalledThemeIfNone();
            engine.addImportPath("qrc:/");
            engine.addImageProvider(FileIconProvider::id, new FileIconProvider);
        }
        QQmlComponent component(&engine, QUrl("qrc:/Fenlo/shelf/FilesView.qml"));
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
        auto *view = qobject_cast<QQuickItem *>(object.get());
        EXPECT_NE(view, nullptr) << qPrintable(component.errorString());
        if (view) {
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(620, 162));
        }
        bool drawn = false;
        const auto connection =
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { drawn = true; });
        window.resize(620, 162);
        window.show();
        EXPECT_TRUE(waitUntil([&] { return drawn; })) << "the tab was never drawn";
        QObject::disconnect(connection);
        return object;
    }

    static int tilesShown(QObject *view)
    {
        auto *list = view->findChild<QQuickItem *>("tiles");
        int count = 0;
        for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems())
            count += QString(item->metaObject()->className()).startsWith("FileTile");
        return count;
    }

    QTemporaryDir dir;
    int copies = 0;
    QQmlEngine engine;
    QQuickWindow window;
};

} // namespace

// The drop is one change: the tab turns at once, the shelf takes the files together, the store
// gets them in one write beside the event loop, and files already there or dropped twice keep
// their first place. Times left to a busy machine (waiting for a CPU) are not counted.
TEST_F(LargeTrayTest, TenThousandDroppedFilesAreStoredWithinASecondWithoutStallingThePanel)
{
    constexpr int count = 10000;
    const QList<QByteArray> paths = makeFiles(count);
    QSettings store(storePath(), QSettings::IniFormat);
    NotchState state;
    AppSettings settings(store);
    FileTray tray(store);
    NotchRootModel root(state, settings, nullptr, nullptr, nullptr, &tray);
    FilesViewModel model(tray, state, nullptr, nullptr);
    const std::unique_ptr<QObject> view = showFilesTab(model);
    ASSERT_NE(view, nullptr);

    tray.add(FilePaths::fileUrl(paths[500]));
    ASSERT_TRUE(waitUntil([&] { return storedOnDisk() == QList<QByteArray>{paths[500]}; }));

    QList<QUrl> drop = urlsOf(paths);
    drop.insert(2000, QUrl("https://example.org/not-a-file"));
    drop.append(urlsOf(paths.first(100)));
    QList<QByteArray> expected{paths[500]};
    for (const QByteArray &path : paths) {
        if (path != paths[500])
            expected.append(path);
    }
    // The file holds at least every path once it has them; it is replaced in one step.
    qint64 leastBytes = 0;
    for (const QByteArray &path : expected)
        leastBytes += path.size();

    const qint64 workBefore = processCpuMilliseconds();
    QElapsedTimer clock;
    clock.start();
    StallMeter stalls;
    root.dropFiles(drop);
    EXPECT_EQ(state.tab(), FenloTab::files);
    const bool stored =
        waitUntil([&] { return QFileInfo(storePath()).size() >= leastBytes; }, 30000);
    const qint64 storedAfter = clock.elapsed();
    const qint64 work = processCpuMilliseconds() - workBefore;
    const bool shown = waitUntil([&] { return model.rowCount() == count; }, 30000);
    std::printf("dropping %d files: on disk after %lld ms (%lld ms of CPU); the event loop "
                "stalled %lld ms at most (%lld ms by the clock)\n",
                count, storedAfter, work, stalls.longest(), stalls.longestSeen());

    ASSERT_TRUE(stored) << "the drop never reached the store";
    ASSERT_TRUE(shown);
    EXPECT_LT(work, 1000) << "storing the drop took more than a second of work";
    EXPECT_LT(storedAfter, 10000);
    EXPECT_LT(stalls.longest(), 100) << "the event loop stalled";
    EXPECT_EQ(tray.items(), urlsOf(expected));
    EXPECT_EQ(storedOnDisk(), expected);
    EXPECT_EQ(model.headerText(), "10000 in the tray");
    EXPECT_LE(tilesShown(view.get()), 12) << "tiles out of sight were built";
}

// Loading reads, checks and keeps each path once: a tray fifty thousand long, with paths gone
// and paths twice among it, takes a fraction of a second on an idle machine, not a minute.
TEST_F(LargeTrayTest, AStoredTrayOfFiftyThousandFilesLoadsInLinearTime)
{
    constexpr int count = 50000;
    const QList<QByteArray> paths = makeFiles(count);
    QStringList seeded;
    for (int i = 0; i < count; ++i) {
        seeded.append(QFile::decodeName(paths[i]));
        if (i % 1000 == 0) {
            seeded.append(QFile::decodeName(paths[i / 2]));
            seeded.append(dir.filePath(QString("gone %1.txt").arg(i)));
        }
    }
    {
        QSettings seed(dir.filePath("seed.ini"), QSettings::IniFormat);
        seed.setValue(QLatin1String(FileTray::trayKey), seeded);
    }
    // A copy, so that the load reads the file and no settings object still holds it.
    ASSERT_TRUE(QFile::copy(dir.filePath("seed.ini"), storePath()));

    QElapsedTimer clock;
    clock.start();
    const HeldTime held;
    QSettings store(storePath(), QSettings::IniFormat);
    FileTray tray(store);
    const qint64 loaded = held.milliseconds();
    std::printf("loading %d stored files: %lld ms (%lld ms by the clock)\n", count, loaded,
                clock.elapsed());

    EXPECT_LT(loaded, 5000);
    EXPECT_EQ(tray.items(), urlsOf(paths));
    EXPECT_TRUE(waitUntil([&] { return storedOnDisk() == paths; }, 30000))
        << "the pruned list was not written back";
}

// Opening the tab over ten thousand files builds the few tiles in sight, not ten thousand.
TEST_F(LargeTrayTest, OpeningTheFilesTabOverTenThousandFilesBuildsOnlyTheTilesInSight)
{
    constexpr int count = 10000;
    const QList<QByteArray> paths = makeFiles(count);
    {
        QSettings seed(storePath(), QSettings::IniFormat);
        QStringList stored;
        for (const QByteArray &path : paths)
            stored.append(QFile::decodeName(path));
        seed.setValue(QLatin1String(FileTray::trayKey), stored);
    }
    QSettings store(storePath(), QSettings::IniFormat);
    FileTray tray(store);
    NotchState state;
    // What any first view costs (the types, the icon theme) is paid by a short tray's first.
    {
        QSettings shortStore(dir.filePath("short.ini"), QSettings::IniFormat);
        FileTray shortTray(shortStore);
        shortTray.add(urlsOf(paths.first(3)));
        FilesViewModel shortModel(shortTray, state, nullptr, nullptr);
        ASSERT_NE(showFilesTab(shortModel), nullptr);
    }
    FilesViewModel model(tray, state, nullptr, nullptr);
    ASSERT_EQ(model.rowCount(), count);

    StallMeter stalls;
    const std::unique_ptr<QObject> view = showFilesTab(model);
    std::printf("opening the files tab over %d files: the event loop stalled %lld ms at most "
                "(%lld ms by the clock)\n",
                count, stalls.longest(), stalls.longestSeen());
    ASSERT_NE(view, nullptr);
    EXPECT_GE(tilesShown(view.get()), 6);
    EXPECT_LE(tilesShown(view.get()), 12) << "tiles out of sight were built";
    EXPECT_LT(stalls.longest(), 100) << "the event loop stalled";
}
