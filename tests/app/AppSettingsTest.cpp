// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Checks how AppSettings reads, corrects and stores preferences kept in an INI file. Each test has
// its own temporary folder, so it starts with no stored values. Tests of reading put raw values in
// the file first and build AppSettings afterwards; tests of writing call the setters and look at
// the result through a second store on the same path.
class AppSettingsTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("fenlo.ini")); }
    // Each call makes a new store owned by the caller. AppSettings works on it by reference, so
    // the tests declare the store first and it is destroyed last.
    std::unique_ptr<QSettings> openStore() const
    {
        return std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }
    void seed(const QString &key, const QVariant &value)
    {
        auto store = openStore();
        store->setValue(key, value);
        // Puts the value in the file before the test opens its own store.
        store->sync();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AppSettingsTest, EmptyStoreGivesDefaultsAndWritesNothing)
{
    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_TRUE(settings.hiddenTabs().isEmpty());
    EXPECT_EQ(settings.openDelay(), 0.0);
    EXPECT_TRUE(settings.haptics());
    EXPECT_TRUE(settings.showMediaIndicator());
    EXPECT_TRUE(settings.showChargeNotice());
    EXPECT_TRUE(settings.showVolumeHUD());
    EXPECT_TRUE(settings.showBrightnessHUD());
    EXPECT_TRUE(settings.animateIndicator());
    EXPECT_TRUE(settings.showPrivacy());
    EXPECT_TRUE(settings.showBluetooth());
    EXPECT_EQ(settings.visibleTabs().size(), 6);
    // Building the settings and reading defaults must not store those defaults.
    EXPECT_TRUE(openStore()->allKeys().isEmpty());
}

TEST_F(AppSettingsTest, WrongTypesReadAsDefaults)
{
    seed("fenlo.haptics", "sometimes");
    // A number is not a flag: 0 does not count as false, and the default of true stands.
    seed("fenlo.showMedia", 0);
    // The counterpart: a real false is honoured, so the defaults around it come from the bad
    // values.
    seed("fenlo.showCharge", false);
    seed("fenlo.openDelay", "soon");
    seed("fenlo.hiddenTabs", QRect(1, 2, 3, 4));
    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_TRUE(settings.haptics());
    EXPECT_TRUE(settings.showMediaIndicator());
    EXPECT_FALSE(settings.showChargeNotice());
    EXPECT_EQ(settings.openDelay(), 0.0);
    EXPECT_TRUE(settings.hiddenTabs().isEmpty());
}

TEST_F(AppSettingsTest, NonFiniteOpenDelayReadsZero)
{
    // Both texts convert to a double without error, so a check for failed conversion would let
    // them through. Infinity gives 0 and not the longest delay, unlike the finite 1e308 in the
    // next test.
    for (const char *text : {"nan", "inf"}) {
        seed("fenlo.openDelay", text);
        auto store = openStore();
        EXPECT_EQ(AppSettings(*store).openDelay(), 0.0) << text;
    }
}

TEST_F(AppSettingsTest, OpenDelayIsKeptToWhatAPointerCanWaitFor)
{
    // Texts and numbers must follow the same limits: below zero reads as 0, above maxOpenDelay
    // reads as maxOpenDelay, and values between, the limit included, stay as they are. A whole
    // number such as 2 is accepted too.
    const struct
    {
        QVariant stored;
        double read;
    } cases[] = {
        {"1e308", AppSettings::maxOpenDelay},
        {1e308, AppSettings::maxOpenDelay},
        {"5.0001", AppSettings::maxOpenDelay},
        {"-0.2", 0.0},
        {-1e308, 0.0},
        {"-inf", 0.0},
        {"0.3", 0.3},
        {2, 2.0},
        {AppSettings::maxOpenDelay, AppSettings::maxOpenDelay},
    };
    for (const auto &c : cases) {
        seed("fenlo.openDelay", c.stored);
        auto store = openStore();
        EXPECT_EQ(AppSettings(*store).openDelay(), c.read) << c.stored.toString().toStdString();
    }
}

// A list value claims its element count before its elements: lists nested inside each other,
// each claiming far more than memory holds, read as absent and leave the other keys readable.
TEST_F(AppSettingsTest, ListsClaimingMoreThanTheFileHoldsReadAsAbsent)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer writes its shadow of every reservation the claims make";
#endif
#endif
    QByteArray value;
    // Even and odd levels use two different claims, 30 of each, and no level closes with real
    // elements. The doubled backslashes leave single ones in the file, for the INI reader to
    // unescape.
    for (int level = 0; level < 60; ++level)
        value += level % 2 ? "\\0\\0\\0\\x9\\xff\\xff\\xff\\xfe" : "\\0\\0\\0\\x9\\x8\\0\\0\\0";
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as raw text because the value is not one a QSettings could be asked to store. The
    // delay comes after the bad list, so reading 0.25 shows that the reader got past it.
    file.write("[General]\nfenlo.hiddenTabs=@Variant(" + value + ")\nfenlo.openDelay=0.25\n");
    file.close();

    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_TRUE(settings.hiddenTabs().isEmpty());
    EXPECT_EQ(settings.visibleTabs().size(), 6);
    EXPECT_EQ(settings.openDelay(), 0.25);
}

TEST_F(AppSettingsTest, StoredValuesAreRead)
{
    // The repeated "notes" collapses, as hiddenTabs() is a set.
    seed("fenlo.hiddenTabs", QStringList{"notes", "monitor", "notes"});
    seed("fenlo.openDelay", 0.5);
    seed("fenlo.animateIndicator", false);
    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_EQ(settings.hiddenTabs(), (QSet<QString>{"notes", "monitor"}));
    EXPECT_EQ(settings.openDelay(), 0.5);
    EXPECT_FALSE(settings.animateIndicator());
    // The remaining tabs keep their fixed order, whatever order the hidden ones were stored in.
    EXPECT_EQ(settings.visibleTabIds(), (QStringList{"music", "files", "calendar", "clipboard"}));
}

TEST_F(AppSettingsTest, OneHiddenTabSurvivesTheStoresListEncoding)
{
    {
        // The inner scope destroys this store before the next one opens. The INI format writes a
        // list of one as a plain text, so "clipboard" may come back as a string and must still
        // count as a list.
        auto store = openStore();
        AppSettings(*store).setHiddenTabs({"clipboard"});
    }
    auto store = openStore();
    EXPECT_EQ(AppSettings(*store).hiddenTabs(), QSet<QString>{"clipboard"});
}

TEST_F(AppSettingsTest, EveryAssignmentIsWrittenAtOnceAndReadByAFreshStore)
{
    auto store = openStore();
    AppSettings settings(*store);
    QSignalSpy delayChanged(&settings, &AppSettings::openDelayChanged);
    settings.setOpenDelay(0.2);
    settings.setOpenDelay(0.2);
    // The second call sets the same 0.2 and still signals: there is no check for an unchanged
    // value.
    EXPECT_EQ(delayChanged.count(), 2);
    settings.setHaptics(false);
    settings.setShowMediaIndicator(false);
    settings.setShowChargeNotice(false);
    settings.setShowVolumeHUD(false);
    settings.setShowBrightnessHUD(false);
    settings.setAnimateIndicator(false);
    settings.setClockAside(false);
    settings.setHideOverFullScreen(false);
    settings.setShowPrivacy(false);
    settings.setShowBluetooth(false);

    // Opened while the first store and its settings still exist, so the values cannot depend on a
    // destructor storing them.
    auto fresh = openStore();
    EXPECT_EQ(fresh->value("fenlo.openDelay").toDouble(), 0.2);
    for (const char *key :
         {"fenlo.haptics", "fenlo.showMedia", "fenlo.showCharge", "fenlo.showVolume",
          "fenlo.showBrightness", "fenlo.animateIndicator", "fenlo.clockAside",
          "fenlo.hideOverFullScreen", "fenlo.showPrivacy", "fenlo.showBluetooth"})
        EXPECT_EQ(fresh->value(key).toString(), "false") << key;

    AppSettings reread(*fresh);
    EXPECT_EQ(reread.openDelay(), 0.2);
    EXPECT_FALSE(reread.haptics());
    EXPECT_FALSE(reread.showVolumeHUD());
    EXPECT_FALSE(reread.clockAside());
    EXPECT_FALSE(reread.hideOverFullScreen());
    EXPECT_FALSE(reread.showPrivacy());
}

TEST_F(AppSettingsTest, EqualAssignmentIsStillWritten)
{
    auto store = openStore();
    AppSettings settings(*store);
    // True is already the default, so only a real write can make the key appear.
    settings.setHaptics(true);
    EXPECT_EQ(openStore()->value("fenlo.haptics").toString(), "true");
}

TEST_F(AppSettingsTest, UnknownHiddenTabHidesNothingAndSurvivesAWrite)
{
    seed("fenlo.hiddenTabs", QStringList{"weather", "files"});
    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_EQ(settings.visibleTabIds(),
              (QStringList{"music", "calendar", "notes", "clipboard", "monitor"}));

    // The set handed out still holds "weather", so a caller that reads, changes and writes it back
    // does not lose a name this program does not know.
    auto hidden = settings.hiddenTabs();
    hidden.insert("monitor");
    settings.setHiddenTabs(hidden);
    const QStringList stored = openStore()->value("fenlo.hiddenTabs").toStringList();
    // Compared as sets because a QSet has no fixed order to store.
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()),
              (QSet<QString>{"weather", "files", "monitor"}));
}

TEST_F(AppSettingsTest, ActiveTabFallsBackToTheFirstVisibleTab)
{
    auto store = openStore();
    AppSettings settings(*store);
    EXPECT_EQ(settings.activeTab(FenloTab::monitor), FenloTab::monitor);

    settings.setHiddenTabs({"music", "monitor"});
    // With music and monitor hidden, the first tab left is files. The next line shows that a
    // visible tab is returned unchanged.
    EXPECT_EQ(settings.activeTab(FenloTab::monitor), FenloTab::files);
    EXPECT_EQ(settings.activeTab(FenloTab::notes), FenloTab::notes);
}

TEST_F(AppSettingsTest, EveryTabHiddenLeavesMusicAlone)
{
    auto store = openStore();
    AppSettings settings(*store);
    QSet<QString> all;
    for (FenloTab tab : FenloTabs::allCases())
        all.insert(FenloTabs::rawValue(tab));
    settings.setHiddenTabs(all);
    // Music stays visible although its own name is in the hidden set, so there is a tab for
    // activeTab() to fall back to.
    EXPECT_EQ(settings.visibleTabs(), QList<FenloTab>{FenloTab::music});
    for (FenloTab tab : FenloTabs::allCases())
        EXPECT_EQ(settings.activeTab(tab), FenloTab::music);
}
