#include "app/AppSettings.h"
#include "app/SettingsView.h"
#include "app/SettingsWindowController.h"
#include "platform/LoginItem.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
    QString autostartFile() const { return config.filePath("autostart/fenlo.desktop"); }

    QTemporaryDir config;
    QSettings store{config.filePath("fenlo.ini"), QSettings::IniFormat};
    AppSettings settings{store};
};

QStringList storedHiddenTabs(const QString &path)
{
    QStringList list =
        QSettings(path, QSettings::IniFormat).value("fenlo.hiddenTabs").toStringList();
    list.sort();
    return list;
}

} // namespace

TEST_F(SettingsTest, TabTogglesEditTheHiddenSet)
{
    EXPECT_TRUE(SettingsBindings::tabEnabled(settings, FenloTab::clipboard));
    SettingsBindings::setTabEnabled(settings, FenloTab::clipboard, false);
    EXPECT_FALSE(SettingsBindings::tabEnabled(settings, FenloTab::clipboard));
    EXPECT_EQ(storedHiddenTabs(config.filePath("fenlo.ini")), QStringList{"clipboard"});

    for (FenloTab tab : FenloTabs::allCases())
        SettingsBindings::setTabEnabled(settings, tab, false);
    EXPECT_EQ(storedHiddenTabs(config.filePath("fenlo.ini")).size(), 6);
    EXPECT_EQ(settings.visibleTabs(), QList<FenloTab>{FenloTab::music});

    SettingsBindings::setTabEnabled(settings, FenloTab::notes, true);
    EXPECT_EQ(settings.visibleTabs(), QList<FenloTab>{FenloTab::notes});
}

TEST_F(SettingsTest, DelayChoices)
{
    EXPECT_EQ(SettingsBindings::delayIndex(0.0), 0);
    EXPECT_EQ(SettingsBindings::delayIndex(0.2), 1);
    EXPECT_EQ(SettingsBindings::delayIndex(0.5), 2);
    EXPECT_FALSE(SettingsBindings::delayIndex(0.3));

    const auto login = createSystemLoginItem();
    SettingsView view(settings, *login);
    auto *choice = view.findChild<QComboBox *>();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->currentIndex(), 0);
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    EXPECT_EQ(QSettings(config.filePath("fenlo.ini"), QSettings::IniFormat)
                  .value("fenlo.openDelay")
                  .toDouble(),
              0.5);
}

TEST_F(SettingsTest, FormTogglesSaveAtOnce)
{
    const auto login = createSystemLoginItem();
    SettingsView view(settings, *login);
    const QList<QCheckBox *> boxes = view.findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 6 + 1 + 5 + 1);
    boxes[4]->setChecked(false); // the clipboard tab
    boxes[7]->setChecked(false); // audio playing
    const QSettings stored(config.filePath("fenlo.ini"), QSettings::IniFormat);
    EXPECT_EQ(stored.value("fenlo.hiddenTabs").toString(), "clipboard");
    EXPECT_EQ(stored.value("fenlo.showMedia").toString(), "false");
    EXPECT_TRUE(settings.animateIndicator()) << "the wave toggle does not follow the audio one";
}

TEST_F(SettingsTest, LoginItemRoundTrip)
{
    const auto login = createSystemLoginItem();
    EXPECT_FALSE(login->isRegistered());
    login->setRegistered(true);
    EXPECT_TRUE(login->isRegistered());
    QFile entry(autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    entry.close();
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""));

    // Switched off by the desktop's own settings: not registered.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(login->isRegistered());

    login->setRegistered(false);
    EXPECT_FALSE(QFile::exists(autostartFile()));
    EXPECT_FALSE(login->isRegistered());
}

TEST_F(SettingsTest, LoginToggleShowsTheRealOutcome)
{
    const auto login = createSystemLoginItem();
    SettingsView view(settings, *login);
    view.setLaunchAtLogin(true);
    EXPECT_TRUE(view.launchAtLogin());
    view.setLaunchAtLogin(false);
    EXPECT_FALSE(view.launchAtLogin());

    // A folder that cannot be written (here a file stands where the folder belongs).
    QDir(config.filePath("autostart")).removeRecursively();
    QFile blocker(config.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto *toggle = view.findChildren<QCheckBox *>().last();
    toggle->setChecked(true);
    EXPECT_FALSE(view.launchAtLogin());
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(SettingsTest, ShowingTwiceKeepsOneWindow)
{
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    EXPECT_EQ(controller.window(), nullptr);
    controller.show(settings);
    QWidget *first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(420, 560));
    EXPECT_EQ(first->windowTitle(), "Fenlo Settings");
    first->close();
    EXPECT_FALSE(first->isVisible());
    controller.show(settings);
    EXPECT_EQ(controller.window(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(SettingsTest, SpanishTitleAndSections)
{
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    controller.show(settings);
    EXPECT_EQ(controller.window()->windowTitle(), "Ajustes de Fenlo");
    QStringList sections;
    for (QGroupBox *box : controller.window()->findChildren<QGroupBox *>())
        sections.append(box->title());
    EXPECT_EQ(sections, (QStringList{QString::fromUtf8("Pestañas del panel"), "Notch",
                                     "Indicadores con el panel cerrado", "General"}));
    QCoreApplication::removeTranslator(&spanish);
}
