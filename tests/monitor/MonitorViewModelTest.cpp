// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/MonitorViewModel.h"

#include "app/AppSettings.h"
#include "monitor/ResourceMonitor.h"
#include "notch/NotchState.h"
#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <limits>

namespace {

// One shown row by its role names, as a delegate sees it.
QVariantMap rowAt(ProcessListModel &rows, int row)
{
    // Reading through roleNames() and data() means that a role without a name is missing from the
    // map, just as it would be in QML.
    QVariantMap map;
    const QHash<int, QByteArray> names = rows.roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), rows.data(rows.index(row), it.key()));
    return map;
}

QVariantMap rowAt(MonitorViewModel &model, int row)
{
    return rowAt(*model.rows(), row);
}

// The name follows from the pid, so process(3, 10) is "p3". Since isApp defaults to true, a false
// read back later was set by the model.
ProcessRow process(qint32 pid, double cpu, bool isApp = true)
{
    return ProcessRow{pid, QStringLiteral("p%1").arg(pid), cpu, 100, {}, isApp};
}

QList<ProcessRow> processes(const QList<qint32> &pids)
{
    QList<ProcessRow> rows;
    // Duplicate pids are passed on as they are, so the model has to deal with them.
    for (qint32 pid : pids)
        rows.append(process(pid, pid));
    return rows;
}

// What the model told its views while it changed.
struct ModelLog
{
    // The log listens before the removal, while the rows are still in the model and pids() can
    // name them. The lambda captures this, so the model must not remove rows once the log is gone.
    explicit ModelLog(ProcessListModel &rows) : rows(rows)
    {
        QObject::connect(&rows, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 removed.append(this->rows.pids().at(row));
                         });
    }
    // This is declared ahead of the spies because their initializers read it, and members are
    // initialized in declaration order.
    ProcessListModel &rows;
    QList<qint32> removed;
    QSignalSpy resets{&rows, &QAbstractItemModel::modelReset};
    QSignalSpy inserts{&rows, &QAbstractItemModel::rowsInserted};
    QSignalSpy moves{&rows, &QAbstractItemModel::rowsMoved};
    QSignalSpy changes{&rows, &QAbstractItemModel::dataChanged};
};

// The level colours: green up to and including 0.6, orange above that up to and including 0.85,
// red beyond.
const QColor red{0xff, 0x45, 0x3a};
const QColor orange{0xff, 0x9f, 0x0a};
const QColor green{0x30, 0xd1, 0x58};

// A whole monitor tab on fakes. The order of the members matters: the settings need the store, the
// monitor needs the fakes and the model needs the monitor, state and settings, so each is built
// after what it uses and destroyed before it.
struct Tab
{
    // The columns are pid, CPU percent, memory in KiB and name. No sample is taken until a test
    // asks for one or brings the tab into view.
    Tab() { lister.listing->text = "10 12.34 2048 busy\n"; }

    QTemporaryDir dir;
    QSettings store{dir.filePath("fenlo.ini"), QSettings::IniFormat};
    AppSettings settings{store};
    NotchState state;
    FakeProcessLister lister;
    FakeMemoryCounters memory;
    FakeWorkspace workspace;
    ResourceMonitor monitor{{lister, memory, &workspace}};
    MonitorViewModel model{monitor, state, settings};
};

} // namespace

TEST(MonitorViewRulesTest, LabelsAndLevels)
{
    using namespace MonitorViewRules;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The unit is chosen by the unrounded value: 1023.6 rounds to 1024 but still reads "1024 MB",
    // and gigabytes start at exactly 1024.
    const struct
    {
        double megabytes;
        const char *label;
    } memory[] = {{0, "0 MB"},         {512.4, "512 MB"}, {999.6, "1000 MB"}, {1023.4, "1023 MB"},
                  {1023.6, "1024 MB"}, {1024, "1.0 GB"},  {1536, "1.5 GB"},   {10240, "10.0 GB"}};
    for (const auto &c : memory)
        EXPECT_EQ(memoryLabel(c.megabytes), c.label) << c.megabytes;

    // Values outside 0 to 1 are clamped, and NaN counts as 0, so an undefined load shows as an
    // empty green gauge.
    const struct
    {
        double fraction;
        QColor color;
        double clamped;
    } levels[] = {{-1, green, 0},       {0, green, 0},        {0.6, green, 0.6},
                  {0.61, orange, 0.61}, {0.85, orange, 0.85}, {0.851, red, 0.851},
                  {1.0, red, 1},        {7, red, 1},          {nan, green, 0}};
    for (const auto &c : levels) {
        EXPECT_EQ(levelColor(c.fraction), c.color) << c.fraction;
        EXPECT_EQ(fraction(c.fraction), c.clamped) << c.fraction;
    }

    EXPECT_EQ(cpuGaugeText(37.4), "37%");
    EXPECT_EQ(cpuGaugeText(100), "100%");
    // A process can use several processors at once, so its figure is not capped at 100.
    EXPECT_EQ(cpuText(250), "250.0%");
    EXPECT_EQ(cpuText(0.05), "0.1%");
    EXPECT_EQ(memoryGaugeText(0, 16), "0.0 of 16 GB");
    // 3.25 is exact in binary, and the tie comes out as 3.2. The 0.05 above is stored slightly
    // over the half and goes up to 0.1. The total is rounded to a whole number, 15.6 to 16.
    EXPECT_EQ(memoryGaugeText(3.25, 15.6), "3.2 of 16 GB");
    EXPECT_EQ(memoryFraction(8, 16), 0.5);
    // A total of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(memoryFraction(8, 0), 0);
    EXPECT_EQ(memoryFraction(32, 16), 1);

    // A picture or icon name that cannot be found gives an empty source, the same as no name at
    // all.
    EXPECT_EQ(iconSource(""), "");
    EXPECT_EQ(iconSource("/no/such/picture.png"), "");
    EXPECT_EQ(iconSource("no-such-icon-anywhere"), "");
}

TEST(MonitorViewRulesTest, TextsInEnglishAndSpanish)
{
    Tab tab;
    // Choosing another sort key starts a sample. It has to finish before the texts are read,
    // because the last of them comes from row 0.
    tab.monitor.setSort(ProcessSort::memory);
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
    // Each call reads the texts from the model again, so the second call shows that they follow
    // the translator installed in between.
    const auto texts = [&] {
        QStringList list{tab.model.memoryTitle(), tab.model.headerText(),
                         tab.model.memoryValueText()};
        for (const QVariant &button : tab.model.sortButtons())
            list << button.toMap()["title"].toString() << button.toMap()["help"].toString();
        list << rowAt(tab.model, 0)["quitHelp"].toString();
        return list;
    };
    EXPECT_EQ(texts(), (QStringList{"Memory", "Top processes", "4.0 of 16 GB", "CPU", "Sort by CPU",
                                    "Memory", "Sort by Memory", "Quit busy"}));
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(texts(),
              (QStringList{"Memoria", "Procesos que más consumen", "4.0 de 16 GB", "CPU",
                           "Ordenar por CPU", "Memoria", "Ordenar por Memoria", "Cerrar busy"}));
    // A translator applies to the whole application, so leaving it installed would turn the texts
    // in later tests Spanish.
    QCoreApplication::removeTranslator(&spanish);
}

TEST(MonitorViewModelTest, HintsThenGaugesAndRows)
{
    Tab tab;
    // Nothing has been sampled yet, so the gauges show zero and the hint says that measuring is
    // under way.
    EXPECT_EQ(tab.model.cpuValueText(), "0%");
    EXPECT_EQ(tab.model.memoryValueText(), "0.0 of 16 GB");
    EXPECT_EQ(tab.model.cpuColor(), green);
    EXPECT_FALSE(tab.model.showsRows());
    EXPECT_EQ(tab.model.hintText(), "Measuring…");

    // 14 of 16 GB is 0.875, above the 0.85 where red begins.
    tab.memory.used = 14;
    tab.monitor.refresh();
    // refresh() returns before its sample is in, so the test waits for the result.
    ASSERT_TRUE(waitUntil([&] { return tab.monitor.loaded(); }));
    EXPECT_EQ(tab.model.cpuValueText(), "12%");
    EXPECT_EQ(tab.model.memoryValueText(), "14.0 of 16 GB");
    EXPECT_EQ(tab.model.memoryColor(), red);
    EXPECT_TRUE(tab.model.showsRows());
    EXPECT_EQ(tab.model.hintText(), "");
    QVariantMap row = rowAt(tab.model, 0);
    EXPECT_EQ(row["pid"], 10);
    EXPECT_EQ(row["name"], "busy");
    EXPECT_EQ(row["cpuText"], "12.3%");
    // 2048 KiB divided by 1024 is 2 MB.
    EXPECT_EQ(row["memoryText"], "2 MB");
    EXPECT_EQ(row["iconSource"], "");
    EXPECT_EQ(row["isApp"], false);

    // A name that would turn itself around shows as it reads.
    tab.lister.listing->text = QStringLiteral("11 50.0 1024 \u202elive-rtl\n").toUtf8();
    tab.monitor.refresh();
    // loaded() has been true since the first sample, so the wait looks for the new row itself.
    ASSERT_TRUE(waitUntil([&] { return rowAt(tab.model, 0)["pid"] == 11; }));
    row = rowAt(tab.model, 0);
    // U+202E, the right-to-left override, is taken out of the name, and the help text is built
    // from the result.
    EXPECT_EQ(row["name"], "live-rtl");
    EXPECT_EQ(row["quitHelp"], "Quit live-rtl");

    // The listing arrives but holds no line that can be parsed. The old rows go, and the hint
    // reports an error instead of measuring.
    tab.lister.set(ProcessListing{"unreadable\n", std::nullopt, 1});
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return !tab.model.showsRows(); }));
    EXPECT_EQ(tab.model.hintText(), "Couldn't read the process list.");

    // Sort buttons: the current key is highlighted; clicking it again starts nothing.
    const auto selected = [&] {
        // All the selected keys are collected, so two highlighted buttons would fail the
        // comparison as well.
        QStringList keys;
        for (const QVariant &button : tab.model.sortButtons())
            if (button.toMap()["selected"].toBool())
                keys << button.toMap()["key"].toString();
        return keys;
    };
    EXPECT_EQ(selected(), QStringList{"cpu"});
    tab.model.setSort("cpu");
    // "size" is not a known key. It changes neither the sort nor the busy state.
    tab.model.setSort("size");
    EXPECT_FALSE(tab.monitor.busy());
    tab.model.setSort("memory");
    // The highlight moves at once, while the sample for the new key is still running.
    EXPECT_EQ(selected(), QStringList{"memory"});
    EXPECT_TRUE(tab.monitor.busy());
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
}

TEST(MonitorViewModelTest, SamplesWhenTheTabComesIntoViewAndNotOtherwise)
{
    Tab tab;
    // Waiting for the monitor to be idle first keeps a sample still in flight from being missed in
    // the count.
    const auto runs = [&] {
        waitUntil([&] { return !tab.monitor.busy(); });
        return tab.lister.calls.load();
    };
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 0); // collapsed
    tab.state.setExpanded(true);
    EXPECT_TRUE(tab.model.showing());
    EXPECT_EQ(runs(), 1);
    // Choosing the tab that is already chosen is no change, so the count stays at 1.
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 1);
    tab.state.setTab(FenloTab::music);
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 2);
    // Hiding the monitor tab shows another in its place.
    tab.settings.setHiddenTabs({"monitor"});
    EXPECT_FALSE(tab.model.showing());
    // The monitor is still the chosen tab in the state, so unhiding it brings it back into view,
    // and that takes a fresh sample.
    tab.settings.setHiddenTabs({});
    EXPECT_EQ(runs(), 3);
    tab.state.setExpanded(false);
    tab.state.setExpanded(true);
    EXPECT_EQ(runs(), 4);
}

TEST(MonitorViewModelTest, OnlyApplicationRowsQuit)
{
    Tab tab;
    tab.lister.set(ProcessListing{"10 5 1 app\n20 4 1 daemon\n", std::nullopt, 1});
    // Pid 10 is listed as a running application and pid 20 is not, which is what decides isApp for
    // the two rows.
    tab.workspace.running = {{10, {"App", "", true}}};
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return tab.monitor.loaded(); }));
    EXPECT_EQ(rowAt(tab.model, 0)["isApp"], true);
    EXPECT_EQ(rowAt(tab.model, 1)["isApp"], false);
    // The model ignores the request for the daemon, so the workspace receives the one for pid 10
    // alone.
    tab.model.quit(20);
    tab.model.quit(10);
    EXPECT_EQ(tab.workspace.quitRequests, QList<qint32>{10});
}

TEST(ProcessListModelTest, ANewSampleMovesTheRowsItKeepsAndNeverReplacesThem)
{
    // In the case {1, 2, 3} to {3, 5, 1}, for example, 2 is removed, 5 is inserted, and 1 and 3
    // change places without being removed.
    const struct
    {
        QList<qint32> before;
        QList<qint32> after;
    } cases[] = {
        {{1, 2, 3}, {3, 2, 1}},
        {{1, 2, 3}, {2, 3}},
        {{1, 2, 3}, {4, 1, 2, 3}},
        {{1, 2, 3}, {3, 5, 1}},
        {{1, 2, 3}, {4, 5}},
        {{}, {1, 2}},
        {{1, 2}, {}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 1, 7, 2, 6, 3, 5, 4}},
    };
    for (const auto &c : cases) {
        ProcessListModel rows;
        // The tester follows the model's signals and checks that they are consistent. In this mode
        // it logs what it finds, so passing or failing rests on the expectations below.
        QAbstractItemModelTester tester(&rows,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        rows.setRows(processes(c.before));
        // A persistent index follows its row through moves and turns invalid when the row is
        // removed, which tells a moved row from one that was replaced.
        QHash<qint32, QPersistentModelIndex> kept;
        for (int row = 0; row < rows.rowCount(); ++row)
            kept.insert(rows.pids().at(row), QPersistentModelIndex(rows.index(row)));
        // Created after the first setRows(), so it records the second change alone.
        ModelLog log(rows);

        rows.setRows(processes(c.after));
        QString trace;
        // The temporary QDebug is destroyed at the end of this statement, so the string is
        // complete when the next line reads it.
        QDebug(&trace) << c.before << "→" << c.after;
        SCOPED_TRACE(trace.toStdString());
        EXPECT_EQ(rows.pids(), c.after);
        EXPECT_EQ(log.resets.count(), 0);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            const bool stays = c.after.contains(it.key());
            // A row that stays is the same row: its index followed it wherever it went.
            EXPECT_EQ(it.value().isValid(), stays) << it.key();
            EXPECT_EQ(log.removed.contains(it.key()), !stays) << it.key();
            if (stays)
                EXPECT_EQ(it.value().data(ProcessListModel::pidRole), it.key());
        }
    }

    // A pid names one row.
    ProcessListModel rows;
    rows.setRows(processes({1, 2, 1}));
    // The second 1 is dropped, and the first keeps its place.
    EXPECT_EQ(rows.pids(), (QList<qint32>{1, 2}));
}

TEST(ProcessListModelTest, HeldRowsKeepTheirPlacesAndTakeNewFigures)
{
    ProcessListModel rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    rows.setRows({process(1, 50), process(2, 30), process(3, 10)});
    // While held, the model keeps its order and its membership and takes over new figures only.
    rows.setHeld(true);
    ModelLog log(rows);

    // 1 has gone, 3 would go to the top, 4 is new.
    rows.setRows({process(3, 90), process(2, 25), process(4, 20)});
    EXPECT_EQ(rows.pids(), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(rowAt(rows, 1)["cpuText"], "25.0%");
    EXPECT_EQ(rowAt(rows, 2)["cpuText"], "90.0%");
    // Gone from the sample: its last figures, and no quitting a pid that may be another's now.
    EXPECT_EQ(rowAt(rows, 0)["cpuText"], "50.0%");
    EXPECT_EQ(rowAt(rows, 0)["isApp"], false);
    EXPECT_EQ(log.inserts.count() + log.moves.count() + log.removed.size() + log.resets.count(),
              0);
    // One change for each shown row: 2 and 3 have new figures, and 1 is no longer an application
    // row.
    EXPECT_EQ(log.changes.count(), 3);

    // Back in the sample while still held: it may be quit again.
    rows.setRows({process(1, 60), process(3, 90), process(4, 20)});
    EXPECT_EQ(rows.pids(), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(rowAt(rows, 0)["isApp"], true);
    EXPECT_EQ(rowAt(rows, 0)["cpuText"], "60.0%");
    // Now 2 is the one missing from the sample, so it loses its quit in turn.
    EXPECT_EQ(rowAt(rows, 1)["isApp"], false);

    // Let go: the latest order and membership, by moving what stays.
    rows.setHeld(false);
    // The model has kept the last sample it was given while held, {1, 3, 4}, and applies it on
    // release without a new setRows().
    EXPECT_EQ(rows.pids(), (QList<qint32>{1, 3, 4}));
    EXPECT_EQ(log.removed, QList<qint32>{2});
    EXPECT_EQ(log.inserts.count(), 1);
    EXPECT_EQ(log.resets.count(), 0);

    // Nothing shown holds nothing back.
    ProcessListModel empty;
    // Holding an empty list would leave the view blank, so the first rows are let in despite the
    // hold.
    empty.setHeld(true);
    empty.setRows({process(5, 1)});
    EXPECT_EQ(empty.pids(), QList<qint32>{5});
}

TEST(MonitorViewModelTest, RowsHoldStillWhileThePointerIsOverThem)
{
    Tab tab;
    // Runs one complete sample of the given listing and returns whether it finished, so callers
    // can assert on it.
    const auto sample = [&](const char *listing) {
        tab.lister.set(ProcessListing{listing, std::nullopt, 1});
        tab.monitor.refresh();
        return waitUntil([&] { return !tab.monitor.busy(); });
    };
    tab.state.setTab(FenloTab::monitor);
    tab.state.setExpanded(true);
    // Expanding started a sample of its own. It is left to finish so that the next listing gets a
    // separate one.
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
    ASSERT_TRUE(sample("1 50 1024 one\n2 30 1024 two\n3 10 1024 three\n"));
    QSignalSpy over(&tab.model, &MonitorViewModel::pointerOverRowsChanged);

    tab.model.setPointerOverRows(true);
    ASSERT_TRUE(sample("1 5 1024 one\n2 30 2048 two\n3 90 1024 three\n"));
    EXPECT_EQ(tab.model.rows()->pids(), (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(rowAt(tab.model, 0)["cpuText"], "5.0%");
    EXPECT_EQ(rowAt(tab.model, 1)["memoryText"], "2 MB");
    // The monitor already has the new order. The hold is in the list model alone.
    EXPECT_EQ(tab.monitor.rows().first().pid, 3);

    // Releasing the hold applies the waiting order directly, with no new sample.
    tab.model.setPointerOverRows(false);
    EXPECT_EQ(tab.model.rows()->pids(), (QList<qint32>{3, 2, 1}));

    // A sample with no rows at all keeps the held ones in sight until the pointer leaves.
    tab.model.setPointerOverRows(true);
    ASSERT_TRUE(sample("unreadable\n"));
    EXPECT_TRUE(tab.model.showsRows());
    tab.model.setPointerOverRows(false);
    EXPECT_FALSE(tab.model.showsRows());
    EXPECT_EQ(tab.model.hintText(), "Couldn't read the process list.");

    // The hold ends when the tab goes out of sight, whatever the view last said.
    tab.model.setPointerOverRows(true);
    tab.state.setTab(FenloTab::music);
    EXPECT_FALSE(tab.model.pointerOverRows());
    // Three times on and three times off; the last change comes from leaving the tab, not from a
    // call to the setter.
    EXPECT_EQ(over.count(), 6);
}

// The view itself, offscreen: the rows' items stay with their processes, keep their places
// while the pointer is over them, and the quit tooltip shows while the pointer rests.
TEST(MonitorViewTest, RowsUnderThePointerKeepTheirItemsPlacesAndTooltip)
{
    Tab tab;
    // The names here are capitalized and those in the listing are not, so the tooltip "Quit Two"
    // shows that the application's name is preferred.
    tab.workspace.running = {
        {1, {"One", "", true}}, {2, {"Two", "", true}}, {3, {"Three", "", true}}};
    tab.lister.set(
        ProcessListing{"1 50 1024 one\n2 30 1024 two\n3 10 1024 three\n", std::nullopt, 1});
    tab.state.setTab(FenloTab::monitor);
    tab.state.setExpanded(true);
    ASSERT_TRUE(waitUntil([&] { return tab.monitor.loaded() && !tab.monitor.busy(); }));

    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QQmlComponent component(&engine, QUrl("qrc:/Fenlo/monitor/MonitorView.qml"));
    QQuickWindow window;
    window.resize(620, 162);
    // Declared after the engine, the window and the tab, the view is destroyed before what it
    // depends on.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"model", QVariant::fromValue(&tab.model)}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_NE(view, nullptr) << qPrintable(component.errorString());
    // This places the view in the window's scene but does not hand over ownership, which stays
    // with the unique_ptr.
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(620, 162));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *column = view->findChild<QQuickItem *>("processRows");
    ASSERT_NE(column, nullptr);
    // The row items from top to bottom.
    const auto items = [&] {
        // Child items are not listed by position, and a moved row changes its y, so the rows are
        // picked out by object name and then sorted from top to bottom.
        QList<QQuickItem *> list;
        for (QQuickItem *item : column->childItems())
            if (item->objectName() == "processRow")
                list.append(item);
        std::sort(list.begin(), list.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return list;
    };
    const auto pids = [](const QList<QQuickItem *> &list) {
        QList<qint32> pids;
        for (QQuickItem *item : list)
            pids.append(item->property("pid").toInt());
        return pids;
    };
    // Gives the layout a chance to position the rows before their y values are compared.
    QCoreApplication::processEvents();
    const QList<QQuickItem *> before = items();
    ASSERT_EQ(pids(before), (QList<qint32>{1, 2, 3}));

    // The pointer comes to rest on the second row's quit button; a sample that would turn the
    // order round arrives before its tooltip is due.
    auto *quitArea = before[1]->findChild<QQuickItem *>("quitArea");
    auto *bubble = before[1]->findChild<QQuickItem *>("quitHelp");
    ASSERT_TRUE(quitArea && bubble);
    QTest::mouseMove(&window, quitArea->mapToScene(quitArea->boundingRect().center()).toPoint());
    // The hold has to be in force before the next sample arrives, or the rows would be reordered
    // by it.
    ASSERT_TRUE(waitUntil([&] { return tab.model.pointerOverRows(); }));
    tab.lister.set(
        ProcessListing{"1 5 1024 one\n2 31 1024 two\n3 90 1024 three\n", std::nullopt, 1});
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
    QCoreApplication::processEvents();
    // The lists hold pointers, so equality means the same items in the same places.
    EXPECT_EQ(items(), before);
    EXPECT_EQ(before[1]->property("cpuText"), "31.0%");
    EXPECT_EQ(before[2]->property("cpuText"), "90.0%");
    EXPECT_TRUE(quitArea->property("containsMouse").toBool());
    // The tooltip appears after a delay, so its visibility is waited for.
    EXPECT_TRUE(waitUntil([&] { return bubble->isVisible(); }));
    EXPECT_EQ(bubble->property("text"), "Quit Two");

    // The pointer leaves for the gauges: the tooltip goes, the rows take the new order, and
    // they are the same items, moved.
    QTest::mouseMove(&window, QPoint(20, 20));
    // Checked without waiting: the tooltip has to go with the mouse move itself.
    EXPECT_FALSE(bubble->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !tab.model.pointerOverRows(); }));
    // The new positions are not there at once, so the order is polled.
    ASSERT_TRUE(waitUntil([&] { return pids(items()) == QList<qint32>{3, 2, 1}; }));
    EXPECT_EQ(items(), (QList<QQuickItem *>{before[2], before[1], before[0]}));
}
