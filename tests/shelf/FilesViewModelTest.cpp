// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/FilesViewModel.h"

#include "notch/NotchState.h"
#include "shelf/FileIconProvider.h"
#include "shelf/FileTray.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWheelEvent>

#include <limits>

#include <sys/stat.h>

namespace {

// Checks the file shelf from its plain rules for texts, icons and wheel turns up to the model's
// rows, its tile menu and the QML list drawn from it. The fixture joins a real tray on a temporary
// store with a real notch state and fake ports for opening, revealing and sending files. Tests
// change the tray or call the model, then compare rows, signals and what the fakes recorded. Tests
// of the rules alone do without the fixture. Members are built in order, as each one refers to
// those above it.
class FilesViewModelTest : public ::testing::Test
{
protected:
    QUrl make(const QString &name)
    {
        // Opening for writing is what creates the file, which stays empty. It is closed when the
        // function returns.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(file.fileName());
    }
    QString role(int row, FilesViewModel::Role role) const
    {
        return model.data(model.index(row), role).toString();
    }

    QTemporaryDir dir;
    QSettings store{dir.filePath("fenlo.ini"), QSettings::IniFormat};
    FileTray tray{store};
    NotchState state;
    FakeWorkspace workspace;
    FakeDeviceSharing sharing;
    FilesViewModel model{tray, state, &workspace, &sharing};
    // Watches the model's signals and indexes for breaches of the item model contract in all tests
    // of the fixture. In this mode it logs a warning for a breach, which by itself does not fail
    // the test.
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
};

} // namespace

TEST(FilesViewRulesTest, TextsInEnglishAndSpanish)
{
    using namespace FilesViewRules;
    // A new model is made on each call, so the same ten texts are gathered under whichever
    // translator is installed at that moment. None of them needs a port. The count of 1000 shows
    // that no thousands separator is put in.
    const auto texts = [](FileTray &tray, NotchState &state) {
        FilesViewModel model(tray, state, nullptr, nullptr);
        return QStringList{headerText(0),
                           headerText(1),
                           headerText(3),
                           headerText(1000),
                           model.shareLabel(),
                           model.emptyLabel(),
                           model.emptyHintText(),
                           label(TileAction::open),
                           label(TileAction::reveal),
                           label(TileAction::remove)};
    };
    QTemporaryDir dir;
    QSettings store(dir.filePath("fenlo.ini"), QSettings::IniFormat);
    FileTray tray(store);
    NotchState state;
    EXPECT_EQ(texts(tray, state), (QStringList{"0 in the tray", "1 in the tray", "3 in the tray",
                                               "1000 in the tray", "Send to device", "Empty tray",
                                               "Drag files onto the notch to keep them handy.",
                                               "Open", "Show in Folder", "Remove from tray"}));
    QTranslator spanish;
    ASSERT_TRUE(spanish.load(":/i18n/fenlo_es.qm"));
    QCoreApplication::installTranslator(&spanish);
    EXPECT_EQ(texts(tray, state),
              (QStringList{"0 en la bandeja", "1 en la bandeja", "3 en la bandeja",
                           "1000 en la bandeja", "Enviar al dispositivo", "Vaciar bandeja",
                           "Arrastra archivos al notch para tenerlos a la mano.", "Abrir",
                           "Mostrar en la carpeta", "Quitar de la bandeja"}));
    // Translators apply to the whole application, so this one is taken out before the English
    // texts are expected again elsewhere.
    QCoreApplication::removeTranslator(&spanish);
    // The separator sets removal apart from the two actions that leave the tray as it is.
    EXPECT_EQ(tileActions(), (QList<TileAction>{TileAction::open, TileAction::reveal,
                                                TileAction::separator, TileAction::remove}));
}

TEST(FilesViewRulesTest, IconsComeFromTheTypeThenItsGenericIconThenAPlainDocument)
{
    QTemporaryDir dir;
    const auto make = [&](const QByteArray &name) {
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        QFile file(QFile::decodeName(path));
        file.open(QIODevice::WriteOnly);
        // All files hold plain text, so a result other than text must come from the name:
        // "photo.png" is still an image, while "letter" can only be told by its contents.
        file.write("just some text\n");
        return path;
    };
    QDir(dir.path()).mkdir("Photos");
    const QByteArray folder = QFile::encodeName(dir.filePath("Photos"));
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Three make-believe themes: one with every icon, one with only the generic ones, one with
    // none. For "photo.png" they give "image-png", "image-x-generic" and finally "text-x-generic".
    const auto all = [](const QString &) { return true; };
    const auto genericOnly = [](const QString &name) { return name.endsWith("-x-generic"); };
    const auto none = [](const QString &) { return false; };

    const struct
    {
        QByteArray path;
        std::function<bool(const QString &)> hasIcon;
        QString icon;
    } cases[] = {
        {folder, none, "folder"},
        {make("photo.png"), all, "image-png"},
        {make("photo.png"), genericOnly, "image-x-generic"},
        {make("photo.png"), none, "text-x-generic"},
        {make("notes.txt"), all, "text-plain"},
        // Read to tell what it is, as its name says nothing.
        {make("letter"), all, "text-plain"},
        {make("caf\xe9.txt"), all, "text-plain"},
        // A pipe is told by its kind; opening it would wait for a writer forever.
        {fifo, all, "inode-fifo"},
        {"/nonexistent/file.pdf", all, "application-pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilesViewRules::iconName(c.path, c.hasIcon), c.icon) << c.path.constData();
}

// With no theme from the desktop (tests run on the offscreen platform), the installed one
// stands in and every kind of file gets a picture, at a bounded size.
TEST(FileIconsTest, TilesAreNeverBlankAndIconsStayBounded)
{
    FileIcons::useInstalledThemeIfNone();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Photos");
    // Besides common types there is an extension nobody knows and a name with none. The files are
    // empty, so reading them gives no hint either.
    for (const char *name : {"a.png", "b.txt", "c.pdf", "d.unknown-kind", "e"}) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    FileIconProvider provider;
    for (const QString &name :
         QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // The name is chosen against the theme really in use, then the provider is asked for it
        // directly, without a QML engine in between.
        const QString icon =
            FilesViewRules::iconName(QFile::encodeName(dir.filePath(name)), &FileIcons::hasIcon);
        QSize size;
        const QPixmap pixmap = provider.requestPixmap(icon, &size, QSize(56, 56));
        EXPECT_FALSE(pixmap.isNull()) << qPrintable(name) << " as " << qPrintable(icon);
        EXPECT_EQ(size, QSize(56, 56)) << qPrintable(icon);
    }
    QSize size;
    // A huge request is capped at 256 pixels, and a request without a size gets 56. A name the
    // theme lacks still yields a picture.
    EXPECT_LE(provider.requestPixmap("folder", &size, QSize(100000, 100000)).width(), 256);
    EXPECT_EQ(provider.requestPixmap("folder", &size, QSize()).width(), 56);
    EXPECT_FALSE(provider.requestPixmap("no-such-icon", &size, QSize(56, 56)).isNull());
}

TEST_F(FilesViewModelTest, RowsFollowTheTray)
{
    const QUrl a = make("a.txt"), b = make("two\nlines.png"), c = make("c.txt");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counts(&model, &FilesViewModel::countChanged);
    // `b` is added twice. The second time makes no row and no signal, hence three of each after
    // four calls.
    for (const QUrl &url : {a, b, c, b})
        tray.add(url);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(counts.count(), 3);
    EXPECT_EQ(model.headerText(), "3 in the tray");
    EXPECT_EQ(role(0, FilesViewModel::nameRole), "a.txt");
    // Outside text folded onto the tile's own lines.
    EXPECT_EQ(role(1, FilesViewModel::nameRole), "two lines.png");
    // The path role is folded for display too, so it no longer names the file on disk. Code that
    // needs the file has to take the URL role.
    EXPECT_EQ(role(1, FilesViewModel::pathRole), dir.filePath("two lines.png"));
    EXPECT_TRUE(role(1, FilesViewModel::iconRole).startsWith("image://fileicon/"));

    tray.remove(b);
    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first row removed: `b` was in row 1, and `c` then moves up
    // into its place.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), FilesViewModel::urlRole).toUrl(), c);

    model.empty();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(tray.items().isEmpty());
}

TEST_F(FilesViewModelTest, ActionsReachTheirPortsWithTheTilesFile)
{
    const QUrl a = make("a.txt"), b = make("b.txt");
    model.share();
    EXPECT_TRUE(sharing.sent.isEmpty()) << "an empty tray sends nothing";
    tray.add(a);
    tray.add(b);
    // Rows 7 and -1 do not exist. The fakes hold exactly one opened and one revealed file
    // afterwards, which shows that those calls were dropped.
    model.open(1);
    model.reveal(0);
    model.open(7);
    model.reveal(-1);
    model.share();
    EXPECT_EQ(workspace.opened, QList<QUrl>{b});
    EXPECT_EQ(workspace.revealed, QList<QUrl>{a});
    // The files go out in a single send, in tray order, and not one by one. The share on the empty
    // tray has left no entry.
    EXPECT_EQ(sharing.sent, (QList<QList<QUrl>>{{a, b}}));
    model.remove(0);
    EXPECT_EQ(tray.items(), QList<QUrl>{b});

    // Without the ports the actions do nothing, quietly.
    FilesViewModel bare(tray, state, nullptr, nullptr);
    bare.open(0);
    bare.reveal(0);
    bare.share();
    EXPECT_EQ(tray.items(), QList<QUrl>{b});
}

TEST_F(FilesViewModelTest, TheMenuHoldsThePanelOpenAndActsOnItsOwnFile)
{
    const QUrl a = make("a.txt"), b = make("b.txt");
    tray.add(a);
    tray.add(b);
    QSignalSpy wanted(&model, &FilesViewModel::keyboardWanted);
    QSignalSpy done(&model, &FilesViewModel::keyboardDone);
    model.showMenu(1);
    MenuModel &menu = *model.tileMenu();
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(state.heldOpen());
    EXPECT_EQ(wanted.count(), 1) << "the menu's keys need the panel's keyboard";
    // Separators are listed as a dash, so the comparison covers their position as well as the
    // titles.
    QStringList entries;
    for (const MenuEntry &entry : menu.entries())
        entries.append(entry.separator ? "—" : entry.title);
    EXPECT_EQ(entries, (QStringList{"Open", "Show in Folder", "—", "Remove from tray"}));

    // The rows move under the open menu; its entries still mean b.
    tray.remove(a);
    // Entry 1 is "Show in Folder". Since `a` is gone, `b` is now in row 0 and row 1 is empty, so a
    // menu that remembered its row number would miss the file.
    menu.activate(1);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(state.heldOpen());
    EXPECT_EQ(done.count(), 1) << "the keyboard goes back once the menu is gone";
    EXPECT_EQ(workspace.revealed, QList<QUrl>{b});

    // From the keyboard: up from the top wraps to the last entry.
    model.showMenu(0);
    menu.pressKey(Qt::Key_Up, Qt::NoModifier);
    // The last entry is the removal, so Return empties the tray, which also sets up the check for
    // a missing row below.
    menu.pressKey(Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(tray.items().isEmpty());
    EXPECT_FALSE(state.heldOpen());

    // A row that is not there shows no menu.
    model.showMenu(0);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(state.heldOpen());
}

// Under another tab or a closed panel nobody sees the menu: it must not hold the panel open.
TEST_F(FilesViewModelTest, TheMenuClosesWhenTheTabChangesOrThePanelCloses)
{
    tray.add(make("a.txt"));
    // The panel has to be open on the files tab first, so that the later change of tab, or the
    // closing, is a real change for the model to react to.
    state.setExpanded(true);
    state.setTab(FenloTab::files);
    MenuModel &menu = *model.tileMenu();

    model.showMenu(0);
    state.setTab(FenloTab::music);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(state.heldOpen());

    // Going back to the files tab lets the menu open a second time, so closing the panel is tested
    // apart from changing the tab.
    state.setTab(FenloTab::files);
    model.showMenu(0);
    state.setExpanded(false);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(state.heldOpen());
}

// A tray of a thousand files opens as fast as one of three: the list builds the tiles in sight.
TEST_F(FilesViewModelTest, ALongTrayBuildsOnlyTheTilesInSight)
{
    QList<QUrl> urls;
    for (int i = 0; i < 1000; ++i)
        urls.append(make(QString("file %1.txt").arg(i)));
    tray.setItems(urls);
    ASSERT_EQ(model.rowCount(), 1000);

    FileIcons::useInstalledThemeIfNone();
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    // The engine takes ownership of the provider and deletes it.
    engine.addImageProvider(FileIconProvider::id, new FileIconProvider);
    QQmlComponent component(&engine, QUrl("qrc:/Fenlo/shelf/FilesView.qml"));
    QQuickWindow window;
    window.resize(620, 162);
    // Declared after the engine and the window, so the view is destroyed before both. Setting its
    // parent item below only places it in the window; this pointer still owns it.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_NE(view, nullptr) << qPrintable(component.errorString());
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(620, 162));
    window.show();
    auto *list = view->findChild<QQuickItem *>("tiles");
    ASSERT_NE(list, nullptr);
    // Counts the list's children by class name, as the content item can hold other items too. QML
    // adds a suffix to the type name, so only the beginning is compared.
    const auto tiles = [&] {
        int count = 0;
        for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems())
            count += QString(item->metaObject()->className()).startsWith("FileTile");
        return count;
    };
    // The list makes its tiles while events are handled, so counting before this could find too
    // few.
    QCoreApplication::processEvents();
    // The list knows all 1000 rows, yet only 6 to 12 tiles may exist. The lower bound catches a
    // view that shows nothing.
    EXPECT_EQ(list->property("count").toInt(), 1000);
    EXPECT_GE(tiles(), 6);
    EXPECT_LE(tiles(), 12) << "tiles out of sight were built";

    // An ordinary wheel, down and up, and a horizontal one, move the row sideways.
    const auto firstInSight = [&] {
        // The scroll position in whole wheel notches, so the checks below do not depend on how
        // many pixels a notch moves.
        return qRound(list->property("contentX").toReal() / FilesViewRules::wheelNotchPixels);
    };
    const auto turn = [&](QPoint angle) {
        const QPointF at(310, 100);
        // Angle deltas come in steps of 120 per notch, and the pixel delta is left empty as with
        // an ordinary mouse. The event goes to the window at a point over the row, so it takes the
        // usual way to the item below.
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
    };
    EXPECT_EQ(firstInSight(), 0);
    turn(QPoint(0, -120));
    turn(QPoint(0, -120));
    EXPECT_EQ(firstInSight(), 2);
    turn(QPoint(0, 120));
    EXPECT_EQ(firstInSight(), 1);
    turn(QPoint(-120, 0));
    EXPECT_EQ(firstInSight(), 2);
    // The row stands at notch 2, so five turns back would lead to -3 if the start did not hold it.
    for (int k = 0; k < 5; ++k)
        turn(QPoint(0, 120));
    EXPECT_EQ(firstInSight(), 0) << "scrolled past the first tile";
}

TEST(FilesViewRulesTest, WheelTurnsScrollTheRowWithinItsEnds)
{
    const qreal notch = FilesViewRules::wheelNotchPixels;
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const struct
    {
        // `x` is the position before the turn and `expected` the one after it, within ends of 0
        // and 1000. A pixel delta takes the place of the angle: -7 pixels move by 7 although the
        // angle says a full notch. When the pixels are not numbers the row stays put and does not
        // fall back to the angle.
        qreal x;
        QPointF angle, pixels;
        qreal expected;
    } cases[] = {
        {0, {0, -120}, {}, notch},        // down goes on
        {notch, {0, 120}, {}, 0},         // up goes back
        {0, {-120, 0}, {}, notch},        // right goes on
        {0, {-30, -240}, {}, 2 * notch},  // the larger axis decides
        {0, {0, -60}, {}, notch / 2},     // a high-resolution wheel's half notch
        {0, {0, -120}, {0, -7}, 7},       // a touchpad's pixels as they are
        {0, {0, 120}, {}, 0},             // not before the first tile
        {950, {0, -120}, {}, 1000},       // not past the last
        {0, {0, -120}, {nan, nan}, 0},    // nonsense moves nothing
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(FilesViewRules::wheelScrolledX(c.x, c.angle, c.pixels, 0, 1000),
                         c.expected)
            << c.x << " " << c.angle.x() << "," << c.angle.y();
    }
    // A row shorter than the view does not move.
    EXPECT_EQ(FilesViewRules::wheelScrolledX(0, {0, -120}, {}, 0, -300), 0);
}
