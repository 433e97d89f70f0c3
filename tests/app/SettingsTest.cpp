// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/AppSettings.h"
#include "app/SettingsViewModel.h"
#include "app/SettingsWindowController.h"
#include "platform/LoginItem.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <limits>

namespace {

// Each test gets its own fixture object, so it starts from an empty temporary folder and default
// settings. The folder holds both things the tests look at: the settings file, opened by explicit
// path, and the autostart entry, found through the environment variable that SetUp sets. Tests
// therefore create their login item in the body, after SetUp has run.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
    QString autostartFile() const { return config.filePath("autostart/fenlo.desktop"); }
    // Opens the file a second time instead of asking `settings`, so a test sees what was really
    // handed to storage. QSettings objects on one file in one process share their pending changes,
    // so no sync is needed before reading.
    QSettings stored() const { return {config.filePath("fenlo.ini"), QSettings::IniFormat}; }
    // A file where the autostart folder belongs: the folder cannot be written.
    void blockAutostart() const
    {
        // The folder may be there from an earlier registration and has to go first, since a file
        // cannot be opened under a folder's name. The assertion below leaves just this helper when
        // it fails, not the calling test.
        QDir(config.filePath("autostart")).removeRecursively();
        QFile blocker(config.filePath("autostart"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // The order of these three members matters: the store takes its path from the folder, and the
    // settings are built on the store. Destruction runs backwards, so the folder is deleted after
    // the store has let go of its file.
    QTemporaryDir config;
    QSettings store{config.filePath("fenlo.ini"), QSettings::IniFormat};
    AppSettings settings{store};
};

// Sorted, so that a comparison does not depend on the order in which the tabs were hidden.
QStringList storedHiddenTabs(const QString &path)
{
    QStringList list =
        QSettings(path, QSettings::IniFormat).value("fenlo.hiddenTabs").toStringList();
    list.sort();
    return list;
}

// The window's items of one control type, in the order they are laid out.
void collect(QQuickItem *item, const char *type, QList<QQuickItem *> &into)
{
    // Matching by class name through the meta-object needs no private Qt Quick headers, and it
    // also accepts the types QML derives from a control. isVisible() takes the parents into
    // account, so a control inside a hidden section is left out as well.
    if (item->inherits(type) && item->isVisible())
        into.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, type, into);
}

QList<QQuickItem *> itemsOf(QQuickWindow &window, const char *type)
{
    QList<QQuickItem *> items;
    collect(window.contentItem(), type, items);
    // Scene coordinates make items from different sections comparable, as a plain y() is relative
    // to the parent. Items at the same height come out in no fixed order, so the index-based
    // checks rely on the controls standing one below the other.
    std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return items;
}

void click(QQuickWindow &window, QQuickItem &item)
{
    // Half the height is used for x too, which puts the click near the left end where a check box
    // has its mark, however wide the item is: one that is 300 by 24 is clicked at (12, 12).
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item.mapToScene({item.height() / 2, item.height() / 2}).toPoint());
}

// Collects what Qt and QML warn about while it lives.
class WarningLog
{
public:
    WarningLog() { previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(previous); }
    // Static because Qt's message handler is a plain function with no object to write to. The list
    // outlives each log, so a test clears it before it starts to listen.
    static inline QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // The offscreen platform's own word on raising, which the window asks for.
        if (type != QtDebugMsg && type != QtInfoMsg && !message.contains("does not support"))
            messages.append(message);
    }
    // The handler that was active before, put back by the destructor. While a log lives, messages
    // are not passed on to it.
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(SettingsTest, TabTogglesEditTheHiddenSet)
{
    EXPECT_TRUE(SettingsBindings::tabEnabled(settings, FenloTab::clipboard));
    SettingsBindings::setTabEnabled(settings, FenloTab::clipboard, false);
    EXPECT_FALSE(SettingsBindings::tabEnabled(settings, FenloTab::clipboard));
    EXPECT_EQ(storedHiddenTabs(config.filePath("fenlo.ini")), QStringList{"clipboard"});

    for (FenloTab tab : FenloTabs::allCases())
        SettingsBindings::setTabEnabled(settings, tab, false);
    // All six tabs are stored as hidden, music included, yet music is still shown: the panel falls
    // back to it rather than being empty. The fallback is not written to the set, which is why
    // enabling notes below leaves notes alone and does not bring music along.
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
    // Delays are matched against the choices, not rounded to the nearest one. The model turns this
    // missing answer into -1, as the end of the test shows.
    EXPECT_FALSE(SettingsBindings::delayIndex(0.3));

    const auto login = createSystemLoginItem();
    SettingsViewModel model(settings, *login);
    EXPECT_EQ(model.delayChoices(),
              (QStringList{"Instantly", "After 0.2 seconds", "After 0.5 seconds"}));
    EXPECT_EQ(model.delayIndex(), 0);
    model.setDelayIndex(2);
    EXPECT_EQ(stored().value("fenlo.openDelay").toDouble(), 0.5);
    EXPECT_EQ(model.delayIndex(), 2);

    // No choice of the list: nothing is written, and the list shows the stored choice again.
    QSignalSpy shown(&model, &SettingsViewModel::delayIndexChanged);
    // The valid indexes are 0 to 2, so these are the nearest values outside on either side.
    for (int outside : {-1, 3}) {
        model.setDelayIndex(outside);
        EXPECT_EQ(stored().value("fenlo.openDelay").toDouble(), 0.5) << outside;
    }
    // One signal for each refused index, although the stored delay did not change. A list that has
    // already moved to the refused entry needs the signal to read the index again. The spy was
    // made after setDelayIndex(2), so that change is not counted.
    EXPECT_EQ(shown.count(), 2);

    settings.setOpenDelay(0.3); // stored by hand in the file, say
    EXPECT_EQ(model.delayIndex(), -1);
}

TEST_F(SettingsTest, TogglesSaveAtOnce)
{
    const auto login = createSystemLoginItem();
    SettingsViewModel model(settings, *login);
    // The sizes are asserted, not just expected, because the lines below index into both lists, up
    // to indicators()[6].
    ASSERT_EQ(model.tabs().size(), 6);
    ASSERT_EQ(model.indicators().size(), 7);
    EXPECT_EQ(model.tabs()[4]->title(), "Clipboard");
    EXPECT_EQ(model.indicators()[0]->title(), "Audio playing");
    for (const SettingsToggle *toggle : model.tabs() + model.indicators())
        EXPECT_TRUE(toggle->isChecked()) << qPrintable(toggle->title());

    model.tabs()[4]->setChecked(false);       // the clipboard tab
    model.indicators()[0]->setChecked(false); // audio playing
    model.haptics()->setChecked(false);
    // The hidden set is a list, but with a single entry it also reads as a plain string.
    EXPECT_EQ(stored().value("fenlo.hiddenTabs").toString(), "clipboard");
    EXPECT_EQ(stored().value("fenlo.showMedia").toString(), "false");
    EXPECT_EQ(stored().value("fenlo.haptics").toString(), "false");
    EXPECT_TRUE(settings.animateIndicator()) << "the wave toggle does not follow the audio one";
    EXPECT_TRUE(model.indicators()[1]->isChecked());
    model.indicators()[5]->setChecked(false); // microphone or camera in use
    EXPECT_EQ(stored().value("fenlo.showPrivacy").toString(), "false");
    model.indicators()[6]->setChecked(false); // Bluetooth devices
    EXPECT_EQ(stored().value("fenlo.showBluetooth").toString(), "false");

    // A change made elsewhere shows.
    QSignalSpy volume(model.indicators()[3], &SettingsToggle::checkedChanged);
    settings.setShowVolumeHUD(false);
    EXPECT_FALSE(model.indicators()[3]->isChecked());
    EXPECT_EQ(volume.count(), 1);
    SettingsBindings::setTabEnabled(settings, FenloTab::clipboard, true);
    EXPECT_TRUE(model.tabs()[4]->isChecked());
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
    // Exec is a command line, where quotes keep a path with spaces in one piece. TryExec is a bare
    // path and must not be quoted; the newlines around it in the check below make sure that
    // nothing else is on its line.
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""));
    EXPECT_TRUE(
        text.contains("\nTryExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"));

    // Switched off by the desktop's own settings: not registered.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(login->isRegistered());

    // The entry already counts as not registered here, but the file must still be removed: an
    // early return on "nothing to change" would leave it behind.
    login->setRegistered(false);
    EXPECT_FALSE(QFile::exists(autostartFile()));
    EXPECT_FALSE(login->isRegistered());
}

TEST_F(SettingsTest, LoginToggleShowsTheRealOutcome)
{
    const auto login = createSystemLoginItem();
    SettingsViewModel model(settings, *login);
    SettingsToggle &toggle = *model.launchAtLogin();
    EXPECT_FALSE(toggle.isChecked());
    toggle.setChecked(true);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(QFile::exists(autostartFile()));
    toggle.setChecked(false);
    EXPECT_FALSE(toggle.isChecked());

    blockAutostart();
    // The spy starts after the successful switches, so it counts the refused one alone.
    // isChecked() is false before and after, yet the signal is needed: a clicked check box has
    // already ticked itself and goes back when told to read the value again.
    QSignalSpy shown(&toggle, &SettingsToggle::checkedChanged);
    toggle.setChecked(true);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(shown.count(), 1) << "a box that showed the wish goes back";
}

TEST_F(SettingsTest, ShowingTwiceKeepsOneWindow)
{
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    // The window is built by the first show(), not by the constructor. Closing it hides it and
    // keeps the object, so the pointer in `first` stays valid for the second show().
    EXPECT_EQ(controller.window(), nullptr);
    controller.show(settings);
    QQuickWindow *first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->width(), 420);
    EXPECT_EQ(first->minimumSize(), first->size()) << "the user can resize it";
    EXPECT_EQ(first->maximumSize(), first->size()) << "the user can resize it";
    EXPECT_EQ(first->title(), "Fenlo Settings");
    first->close();
    EXPECT_FALSE(first->isVisible());
    controller.show(settings);
    EXPECT_EQ(controller.window(), first);
    EXPECT_TRUE(first->isVisible());
}

// The real window: built without a warning, with every control in its section's order, and
// clicks that save at once and show the outcome.
TEST_F(SettingsTest, WindowShowsAndSavesEveryControl)
{
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    {
        // The inner block ends the log before the clicks, so the check covers the building of the
        // window. Waiting for exposure inside it also catches warnings that come with the first
        // layout and frame.
        const WarningLog log;
        WarningLog::messages.clear();
        controller.show(settings);
        ASSERT_TRUE(controller.window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        EXPECT_TRUE(WarningLog::messages.isEmpty()) << qPrintable(WarningLog::messages.join('\n'));
    }
    QQuickWindow &window = *controller.window();
    EXPECT_EQ(window.title(), "Fenlo Settings");
    // As high as the whole form, which has nothing to scroll.
    EXPECT_EQ(window.width(), 420);
    EXPECT_EQ(window.height(), int(std::ceil(window.property("formHeight").toReal())));
    const QList<QQuickItem *> flickables = itemsOf(window, "QQuickFlickable");
    ASSERT_EQ(flickables.size(), 1);
    EXPECT_LE(flickables[0]->property("contentHeight").toReal(), flickables[0]->height());

    // No haptics on this machine: its box is not shown.
    QList<QQuickItem *> boxes = itemsOf(window, "QQuickCheckBox");
    boxes.removeIf([](QQuickItem *box) { return !box->isVisible(); });
    // Six tabs, the full-screen toggle, seven indicators and the login toggle make 15. Below,
    // boxes[0] to [5] are the tabs, [6] is the full-screen toggle, [7] to [13] are the indicators
    // and [14] is login, so the model's indicators()[0] is boxes[7].
    ASSERT_EQ(boxes.size(), 6 + 1 + 7 + 1);
    QStringList titles;
    for (QQuickItem *box : boxes)
        titles.append(box->property("text").toString());
    EXPECT_EQ(titles.join(", "),
              (QStringList{"Music", "Files", "Calendar", "Notes and timer", "Clipboard",
                           "Resource monitor", "Hide over full-screen windows", "Audio playing",
                           "Animate the audio wave (uses a bit more CPU)", "Charger connected",
                           "Volume changes", "Brightness changes", "Microphone or camera in use",
                           "Bluetooth devices", "Open Fenlo at login"}
                   .join(", ")));
    for (QQuickItem *box : boxes) {
        const QRectF shown = box->mapRectToScene(box->boundingRect());
        EXPECT_TRUE(QRectF(QPointF(), window.size()).contains(shown))
            << qPrintable(box->property("text").toString()) << " is cut off";
    }
    const QList<QQuickItem *> choices = itemsOf(window, "QQuickComboBox");
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices[0]->property("currentText").toString(), "Instantly");

    click(window, *boxes[4]); // the clipboard tab
    EXPECT_EQ(stored().value("fenlo.hiddenTabs").toString(), "clipboard");
    EXPECT_FALSE(boxes[4]->property("checked").toBool());
    click(window, *boxes[7]); // audio playing
    EXPECT_EQ(stored().value("fenlo.showMedia").toString(), "false");
    EXPECT_TRUE(boxes[8]->property("checked").toBool());

    QQuickItem &loginBox = *boxes.last();
    click(window, loginBox);
    EXPECT_TRUE(loginBox.property("checked").toBool());
    click(window, loginBox);
    EXPECT_FALSE(loginBox.property("checked").toBool());
    // The two clicks before have left the login item off, so the third asks for registration
    // again, this time with the folder blocked. The box ticks itself on the click and has to be
    // taken back.
    blockAutostart();
    click(window, loginBox);
    EXPECT_FALSE(loginBox.property("checked").toBool()) << "the box shows the refusal";
    EXPECT_FALSE(login->isRegistered());

    // A change from elsewhere reaches the open window.
    settings.setOpenDelay(0.5);
    EXPECT_EQ(choices[0]->property("currentText").toString(), "After 0.5 seconds");
}

TEST_F(SettingsTest, WindowFollowsTheDesktopPalette)
{
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    controller.show(settings);
    ASSERT_TRUE(controller.window());
    const QPalette light = QGuiApplication::palette();
    EXPECT_EQ(controller.window()->color(), light.color(QPalette::Window));
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // The new colours are expected right after this call, with no wait for events in between.
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(controller.window()->color(), QColor(0x2d, 0x2d, 0x2d));
    const QQuickItem *box = itemsOf(*controller.window(), "QQuickCheckBox").value(0);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->property("palette").value<QPalette>().color(QPalette::WindowText),
              QColor(0xee, 0xee, 0xee));
    // The palette belongs to the application and not to the fixture, so it is put back for tests
    // that run later in the same process.
    QGuiApplication::setPalette(light);
}

// GNOME's top bar has its clock under the notch: the window offers to move it, there alone.
TEST_F(SettingsTest, TheClockToggleShowsWhereTheClockCanMove)
{
    const auto login = createSystemLoginItem();
    const auto shownTitles = [](QQuickWindow &window) {
        QStringList titles;
        for (QQuickItem *box : itemsOf(window, "QQuickCheckBox")) {
            if (box->isVisible())
                titles.append(box->property("text").toString());
        }
        return titles;
    };
    const QString clock = "Move the top bar's clock aside from the notch";
    {
        SettingsWindowController elsewhere(*login);
        elsewhere.show(settings);
        ASSERT_TRUE(elsewhere.window());
        EXPECT_FALSE(shownTitles(*elsewhere.window()).contains(clock));
    }
    SettingsWindowController gnome(*login);
    gnome.show(settings, true);
    ASSERT_TRUE(gnome.window());
    const QStringList titles = shownTitles(*gnome.window());
    // The clock toggle comes straight after the last tab: "Resource monitor" is at index 5, so 6
    // is expected. A missing clock toggle gives -1 and fails, even if "Resource monitor" were
    // missing too, as that side would then be 0.
    ASSERT_EQ(titles.indexOf(clock), titles.indexOf("Resource monitor") + 1)
        << qPrintable(titles.join(", "));
    EXPECT_TRUE(gnome.model()->clockAside()->isChecked());
    gnome.model()->clockAside()->setChecked(false);
    EXPECT_EQ(stored().value("fenlo.clockAside").toString(), "false");
    EXPECT_FALSE(settings.clockAside());
}

TEST_F(SettingsTest, SpanishTitleAndSections)
{
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    // Installed before the controller exists, so the model and the window pick up their texts in
    // Spanish from the start.
    QCoreApplication::installTranslator(&spanish);
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    controller.show(settings);
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(controller.window()->title(), "Ajustes de Fenlo");
    QStringList sections;
    for (QQuickItem *box : itemsOf(*controller.window(), "QQuickGroupBox"))
        sections.append(box->property("title").toString());
    EXPECT_EQ(sections.join(", "), QString::fromUtf8("Pestañas del panel, Notch, "
                                                     "Indicadores con el panel cerrado, General"));
    EXPECT_EQ(controller.model()->delayChoices().first(), QString::fromUtf8("Al instante"));
    EXPECT_EQ(controller.model()->clockAside()->title(),
              QString::fromUtf8("Apartar del notch el reloj de la barra superior"));
    EXPECT_EQ(controller.model()->hideOverFullScreen()->title(),
              QString::fromUtf8("Ocultar sobre las ventanas a pantalla completa"));
    EXPECT_EQ(controller.model()->fullScreenNote(),
              QString::fromUtf8("No disponible en este escritorio."));
    // Translators are application-wide, so this one must not reach the next test. On an early
    // return from a failed assertion, its destructor removes it.
    QCoreApplication::removeTranslator(&spanish);
}

// Where the desktop tells of full-screen windows the toggle works; elsewhere it shows turned
// off, with a note that says why.
TEST_F(SettingsTest, TheFullScreenToggleSaysWhereTheDesktopCannotTell)
{
    const auto login = createSystemLoginItem();
    // Finds a shown item by its object name. itemsOf() leaves out invisible items, so a null
    // result means "not shown" and not necessarily "does not exist"; the check for the missing
    // note relies on that.
    const auto find = [](QQuickWindow &window, const char *type, const QString &name) {
        for (QQuickItem *item : itemsOf(window, type)) {
            if (item->objectName() == name)
                return item;
        }
        return static_cast<QQuickItem *>(nullptr);
    };
    {
        SettingsWindowController blind(*login);
        blind.show(settings, false, false);
        ASSERT_TRUE(blind.window());
        QQuickItem *box = find(*blind.window(), "QQuickCheckBox", "hideOverFullScreen");
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isEnabled());
        QQuickItem *note = find(*blind.window(), "QQuickText", "fullScreenNote");
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->property("text").toString(), "Not available on this desktop.");
    }
    SettingsWindowController told(*login);
    told.show(settings, false, true);
    ASSERT_TRUE(told.window());
    QQuickItem *box = find(*told.window(), "QQuickCheckBox", "hideOverFullScreen");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(find(*told.window(), "QQuickText", "fullScreenNote")) << "no note is shown";
    EXPECT_TRUE(told.model()->hideOverFullScreen()->isChecked()) << "on by default";
    told.model()->hideOverFullScreen()->setChecked(false);
    EXPECT_EQ(stored().value("fenlo.hideOverFullScreen").toString(), "false");
    EXPECT_FALSE(settings.hideOverFullScreen());
}

// heightFor() is static and works on plain numbers, so this needs neither the fixture nor a
// window. The table also fixes which rule wins: the lower limit of 120 beats a screen with 40
// free, and an endless form gets the fallback of 560 rather than the screen's 700.
TEST(SettingsWindowHeight, FollowsTheFormUpToTheScreen)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const struct
    {
        qreal form;
        int available;
        int height;
    } cases[] = {
        {534, 1000, 534},         // the whole form
        {534.2, 1000, 535},       // with its last fraction of a pixel
        {900, 700, 700},          // the screen's free height, the rest scrolling
        {900, 0, 900},            // a screen that says nothing of its height
        {900, 40, 120},           // never a sliver
        {nan, 700, 560},          // a form not laid out yet
        {inf, 700, 560},          // nor one measured as endless
        {-5, 700, 560},           // nor as less than nothing
        {1e12, 0, (1 << 24) - 1}, // Qt's largest window
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsWindowController::heightFor(c.form, c.available), c.height)
            << "form " << c.form << ", screen " << c.available;
}

// A larger desktop font makes the form higher: the window grows with it to the whole form, and
// only where the screen ends does the form scroll, down to its last box.
TEST_F(SettingsTest, ALargerFontMakesTheWindowHigherAndScrollsOnlyWhereTheScreenEnds)
{
    const auto login = createSystemLoginItem();
    SettingsWindowController controller(*login);
    controller.show(settings);
    ASSERT_TRUE(controller.window());
    QQuickWindow &window = *controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The screen's free height less the window's frame.
    const int available = window.screen()->availableGeometry().height() -
                          window.frameMargins().top() - window.frameMargins().bottom();
    const QList<QQuickItem *> flickables = itemsOf(window, "QQuickFlickable");
    ASSERT_EQ(flickables.size(), 1);
    QQuickItem &form = *flickables.first();
    const int normalHeight = window.height();

    // The first two sizes must fit the screen and the last must not; the assertions further down
    // check both assumptions. 32 also has to come last, because its pass leaves the form scrolled
    // to the end.
    for (const int pixelSize : {14, 17, 32}) {
        // The current font is read and changed, so that family and weight stay as they were.
        QFont font = window.property("font").value<QFont>();
        font.setPixelSize(pixelSize);
        window.setProperty("font", font);
        // The layouts settle, and the window follows, on the next frames.
        qreal formHeight = 0;
        // True when two readings in a row agree and the window matches them: a form of 700.4 with
        // 900 free needs a window of 701. The first call in each pass fails, as it compares with
        // 0. The comparison with normalHeight keeps the state from before any font change from
        // passing as settled.
        const auto settled = [&] {
            const qreal before = formHeight;
            formHeight = window.property("formHeight").toReal();
            return formHeight == before &&
                   window.height() == std::min(int(std::ceil(formHeight)), available) &&
                   window.height() > normalHeight;
        };
        // Gives up after 100 waits of 20 ms, about two seconds. The assertion that follows takes
        // one more reading, which must still agree.
        for (int frame = 0; frame < 100 && !settled(); ++frame)
            QTest::qWait(20);
        ASSERT_TRUE(settled()) << pixelSize << " px: the window is " << window.height()
                               << " high for a form of " << formHeight;
        EXPECT_EQ(window.width(), 420);
        // The choice's text has the room it needs inside the box's padding.
        QQuickItem *choice = itemsOf(window, "QQuickComboBox").value(0);
        ASSERT_TRUE(choice);
        const auto *text = choice->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(text);
        EXPECT_GE(text->height() - text->property("topPadding").toReal() -
                      text->property("bottomPadding").toReal(),
                  text->property("contentHeight").toReal())
            << pixelSize << " px: the choice's text is cut";
        // The largest contentY the form can be scrolled to. Content of 1100 in a view of 700 gives
        // 400; zero or less means that everything fits.
        const qreal end = form.property("contentHeight").toReal() - form.height();
        // The scroll bars shown: none across, the form being as wide as the window.
        QQuickItem *bar = nullptr;
        for (QQuickItem *shown : itemsOf(window, "QQuickScrollBar")) {
            if (shown->property("orientation").toInt() == Qt::Vertical)
                bar = shown;
            else
                EXPECT_GE(shown->property("size").toReal(), 1.0) << "the form scrolls across";
        }
        if (pixelSize < 32) {
            ASSERT_LE(formHeight, available) << "the form no longer fits: the test shows nothing";
            EXPECT_LE(end, 0) << "the form scrolls in a window that holds all of it";
            EXPECT_FALSE(bar) << "a scroll bar with nothing to scroll";
        } else {
            ASSERT_GT(formHeight, available) << "the form still fits: the test shows nothing";
            ASSERT_GT(end, 0) << "the form is cut rather than scrolled";
            ASSERT_TRUE(bar) << "nothing shows that the form goes on";
            // Beside the form, not over its frames.
            for (QQuickItem *box : itemsOf(window, "QQuickGroupBox"))
                EXPECT_LE(box->mapRectToScene(box->boundingRect()).right(),
                          bar->mapRectToScene(bar->boundingRect()).left());
            // Set directly rather than by dragging, so the position holds at once for the check of
            // the last box.
            form.setProperty("contentY", end);
        }
        QQuickItem &last = *itemsOf(window, "QQuickCheckBox").last();
        EXPECT_EQ(last.property("text").toString(), "Open Fenlo at login");
        // Being visible is not enough, since an item scrolled out of view still counts as visible.
        // Its rectangle has to lie within the window.
        EXPECT_TRUE(
            QRectF(QPointF(), window.size()).contains(last.mapRectToScene(last.boundingRect())))
            << pixelSize << " px: the last box is cut off";
    }
}
