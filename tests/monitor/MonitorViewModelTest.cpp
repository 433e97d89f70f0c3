#include "monitor/MonitorViewModel.h"

#include "app/AppSettings.h"
#include "monitor/ResourceMonitor.h"
#include "notch/NotchState.h"
#include "support/Fakes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <limits>

namespace {

const QColor red{0xff, 0x45, 0x3a};
const QColor orange{0xff, 0x9f, 0x0a};
const QColor green{0x30, 0xd1, 0x58};

struct Tab
{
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
    const struct
    {
        double megabytes;
        const char *label;
    } memory[] = {{0, "0 MB"},         {512.4, "512 MB"}, {999.6, "1000 MB"}, {1023.4, "1023 MB"},
                  {1023.6, "1024 MB"}, {1024, "1.0 GB"},  {1536, "1.5 GB"},   {10240, "10.0 GB"}};
    for (const auto &c : memory)
        EXPECT_EQ(memoryLabel(c.megabytes), c.label) << c.megabytes;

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
    EXPECT_EQ(cpuText(250), "250.0%");
    EXPECT_EQ(cpuText(0.05), "0.1%");
    EXPECT_EQ(memoryGaugeText(0, 16), "0.0 of 16 GB");
    EXPECT_EQ(memoryGaugeText(3.25, 15.6), "3.2 of 16 GB");
    EXPECT_EQ(memoryFraction(8, 16), 0.5);
    EXPECT_EQ(memoryFraction(8, 0), 0);
    EXPECT_EQ(memoryFraction(32, 16), 1);

    EXPECT_EQ(iconSource(""), "");
    EXPECT_EQ(iconSource("/no/such/picture.png"), "");
    EXPECT_EQ(iconSource("no-such-icon-anywhere"), "");
}

TEST(MonitorViewRulesTest, TextsInEnglishAndSpanish)
{
    Tab tab;
    tab.monitor.setSort(ProcessSort::memory);
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
    const auto texts = [&] {
        QStringList list{tab.model.memoryTitle(), tab.model.headerText(),
                         tab.model.memoryValueText()};
        for (const QVariant &button : tab.model.sortButtons())
            list << button.toMap()["title"].toString() << button.toMap()["help"].toString();
        list << tab.model.rows()[0].toMap()["quitHelp"].toString();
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
    QCoreApplication::removeTranslator(&spanish);
}

TEST(MonitorViewModelTest, HintsThenGaugesAndRows)
{
    Tab tab;
    EXPECT_EQ(tab.model.cpuValueText(), "0%");
    EXPECT_EQ(tab.model.memoryValueText(), "0.0 of 16 GB");
    EXPECT_EQ(tab.model.cpuColor(), green);
    EXPECT_FALSE(tab.model.showsRows());
    EXPECT_EQ(tab.model.hintText(), "Measuring…");

    tab.memory.used = 14;
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return tab.monitor.loaded(); }));
    EXPECT_EQ(tab.model.cpuValueText(), "12%");
    EXPECT_EQ(tab.model.memoryValueText(), "14.0 of 16 GB");
    EXPECT_EQ(tab.model.memoryColor(), red);
    EXPECT_TRUE(tab.model.showsRows());
    EXPECT_EQ(tab.model.hintText(), "");
    QVariantMap row = tab.model.rows().value(0).toMap();
    EXPECT_EQ(row["pid"], 10);
    EXPECT_EQ(row["name"], "busy");
    EXPECT_EQ(row["cpuText"], "12.3%");
    EXPECT_EQ(row["memoryText"], "2 MB");
    EXPECT_EQ(row["iconSource"], "");
    EXPECT_EQ(row["isApp"], false);

    // A name that would turn itself around shows as it reads.
    tab.lister.listing->text = QStringLiteral("11 50.0 1024 \u202elive-rtl\n").toUtf8();
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return tab.model.rows().value(0).toMap()["pid"] == 11; }));
    row = tab.model.rows().value(0).toMap();
    EXPECT_EQ(row["name"], "live-rtl");
    EXPECT_EQ(row["quitHelp"], "Quit live-rtl");

    tab.lister.set(ProcessListing{"unreadable\n", std::nullopt, 1});
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return !tab.model.showsRows(); }));
    EXPECT_EQ(tab.model.hintText(), "Couldn't read the process list.");

    // Sort buttons: the current key is highlighted; clicking it again starts nothing.
    const auto selected = [&] {
        QStringList keys;
        for (const QVariant &button : tab.model.sortButtons())
            if (button.toMap()["selected"].toBool())
                keys << button.toMap()["key"].toString();
        return keys;
    };
    EXPECT_EQ(selected(), QStringList{"cpu"});
    tab.model.setSort("cpu");
    tab.model.setSort("size");
    EXPECT_FALSE(tab.monitor.busy());
    tab.model.setSort("memory");
    EXPECT_EQ(selected(), QStringList{"memory"});
    EXPECT_TRUE(tab.monitor.busy());
    ASSERT_TRUE(waitUntil([&] { return !tab.monitor.busy(); }));
}

TEST(MonitorViewModelTest, SamplesWhenTheTabComesIntoViewAndNotOtherwise)
{
    Tab tab;
    const auto runs = [&] {
        waitUntil([&] { return !tab.monitor.busy(); });
        return tab.lister.calls.load();
    };
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 0); // collapsed
    tab.state.setExpanded(true);
    EXPECT_TRUE(tab.model.showing());
    EXPECT_EQ(runs(), 1);
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 1);
    tab.state.setTab(FenloTab::music);
    tab.state.setTab(FenloTab::monitor);
    EXPECT_EQ(runs(), 2);
    // Hiding the monitor tab shows another in its place.
    tab.settings.setHiddenTabs({"monitor"});
    EXPECT_FALSE(tab.model.showing());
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
    tab.workspace.running = {{10, {"App", "", true}}};
    tab.monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return tab.monitor.loaded(); }));
    const QVariantList rows = tab.model.rows();
    EXPECT_EQ(rows[0].toMap()["isApp"], true);
    EXPECT_EQ(rows[1].toMap()["isApp"], false);
    tab.model.quit(20);
    tab.model.quit(10);
    EXPECT_EQ(tab.workspace.quitRequests, QList<qint32>{10});
}
