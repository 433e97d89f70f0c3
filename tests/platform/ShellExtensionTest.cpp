// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's side of its GNOME Shell extension against a shell of the test's own on a private
// session bus: the pointer from the shell's crossings and answers, the window list behind the
// monitor's applications, the clock; a name held by anybody but the shell, a refusal and
// malformed answers are not listened to, and without the extension the panel's own window
// tells of the pointer, with a backstop.
#include "platform/linux/gnome/ShellExtension.h"
#include "platform/linux/SurfacePointer.h"
#include "platform/linux/gnome/ShellApplications.h"
#include "platform/linux/gnome/ShellFullScreen.h"
#include "platform/linux/gnome/ShellPointer.h"
#include "support/Fakes.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

namespace {

// TestShell registers its object under this path and stamps both names on its signals, so they
// have to agree with what ShellExtension calls and listens for; otherwise the waits below would
// simply run out.
const QString kPath = "/org/fenlo/Shell";
const QString kInterface = "org.fenlo.Shell";

// One entry of the shell's answer to Windows. The streaming operators below send the fields in
// this order, which gives the D-Bus signature (tssubb), so neither the order nor the integer
// widths can change on this side alone.
struct TestWindow
{
    quint64 id = 0;
    QString appId;
    QString title;
    quint32 pid = 0;
    bool fullscreen = false;
    bool focused = false;
};

// Without beginStructure and endStructure the six values would travel as loose arguments instead
// of one structure, and a list of windows could not be an array of structures.
QDBusArgument &operator<<(QDBusArgument &out, const TestWindow &window)
{
    out.beginStructure();
    out << window.id << window.appId << window.title << window.pid << window.fullscreen
        << window.focused;
    out.endStructure();
    return out;
}

// No test reads a TestWindow back, but qDBusRegisterMetaType needs both operators. The order has
// to mirror the writing one.
const QDBusArgument &operator>>(const QDBusArgument &in, TestWindow &window)
{
    in.beginStructure();
    in >> window.id >> window.appId >> window.title >> window.pid >> window.fullscreen >>
        window.focused;
    in.endStructure();
    return in;
}

// GNOME Shell with Fenlo's extension, as far as Fenlo sees it. It answers as told, keeps what
// it was asked, and sends its signals to the last caller alone, as the extension does.
class TestShell : public QDBusVirtualObject
{
public:
    // The object is registered before the names, so a client that calls as soon as a name appears
    // finds something to answer it. The two flags let a test put the shell's name and the
    // extension's name on different connections, as an impostor would.
    TestShell(const QString &address, const QString &name, bool ownsShell = true,
              bool ownsExtension = true)
        : m_connection(QDBusConnection::connectToBus(address, name))
    {
        m_connection.registerVirtualObject(kPath, this);
        if (ownsShell)
            m_connection.interface()->registerService("org.gnome.Shell");
        if (ownsExtension)
            m_connection.interface()->registerService("org.fenlo.Shell");
    }
    // The bus gives the names up once the connection closes, and that waits for the last
    // QDBusConnection referring to it, so m_connection has to go as well. Tests end a shell's
    // scope to make the extension disappear.
    ~TestShell() override
    {
        m_connection.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_connection.name());
    }

    QString introspect(const QString &) const override { return {}; }

    // Every call to the object lands here and is recorded before it is answered, so refused and
    // held calls count too. Returning true tells Qt the call was dealt with; on false Qt would
    // send an error reply of its own.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        calls.append(message.member());
        if (message.member() == "WatchArea")
            watched.append(message.arguments());
        if (message.member() == "SetClockAside")
            clockAside.append(message.arguments().value(0).toBool());
        if (message.member() == "CloseWindows")
            closed.append(message.arguments().value(0).toUInt());
        // The caller's unique bus name, to which cross() and sendRaw() address their signals. It
        // is taken even from a call that is then refused.
        m_client = message.service();
        QDBusMessage reply;
        if (refuse) {
            reply = message.createErrorReply("org.fenlo.Shell.Error.AccessDenied", "not Fenlo");
        } else if (message.member() == "WatchArea") {
            // The answer has the shape of a crossing: inside, x, y, button down. It always says
            // outside, so a freshly watched area reads as away until a test calls cross().
            reply = message.createReply(QVariantList{false, 0, 0, false});
        } else if (message.member() == "Pointer") {
            // The call is kept and left without any reply, so it stays pending for the caller
            // until answerHeldPointer(). A second held call would overwrite the first.
            if (holdPointer) {
                m_heldPointer = message;
                return true;
            }
            reply = message.createReply(
                QVariantList{pointer.position.x(), pointer.position.y(), pointer.primaryDown});
        } else if (message.member() == "Windows") {
            // The malformed answer is an array of strings where an array of window structures
            // belongs: a valid D-Bus message with the wrong signature. The regular one needs the
            // types registered in SetUpTestSuite().
            reply = message.createReply();
            if (malformed)
                reply << QStringList{"not", "windows"};
            else
                reply << QVariant::fromValue(windows);
        } else {
            // CloseWindows is told that one window was closed, whatever process was named; calls
            // such as SetClockAside get an empty reply.
            reply = message.createReply(
                message.member() == "CloseWindows" ? QVariantList{quint32(1)} : QVariantList{});
        }
        connection.send(reply);
        return true;
    }

    // The reply carries the pointer as it is now, not as it was when the question came, so a test
    // sets `pointer` first and can tell the late answer by its position.
    void answerHeldPointer()
    {
        m_connection.send(m_heldPointer.createReply(
            QVariantList{pointer.position.x(), pointer.position.y(), pointer.primaryDown}));
        holdPointer = false;
    }

    // Some call has to have arrived first, or there is no client to address; the tests wait for a
    // watched area or for availability before crossing. The arguments have the signature biib.
    void cross(bool inside, QPoint at, bool down)
    {
        QDBusMessage signal =
            QDBusMessage::createTargetedSignal(m_client, kPath, kInterface, "AreaCrossed");
        signal << inside << qint32(at.x()) << qint32(at.y()) << down;
        m_connection.send(signal);
    }

    // Takes arguments of any number and type, so that a test can send signals whose shape the
    // extension must reject.
    void sendRaw(const QString &member, const QVariantList &arguments)
    {
        QDBusMessage signal =
            QDBusMessage::createTargetedSignal(m_client, kPath, kInterface, member);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }

    void windowsChanged() { sendRaw("WindowsChanged", {}); }

    int count(const QString &member) const { return calls.count(member); }

    QStringList calls;
    QList<QVariantList> watched;
    QList<bool> clockAside;
    QList<quint32> closed;
    QList<TestWindow> windows;
    ShellPointerState pointer;
    bool refuse = false;
    bool malformed = false;
    bool holdPointer = false;

private:
    QDBusConnection m_connection;
    QString m_client;
    QDBusMessage m_heldPointer;
};

class ShellExtensionTest : public ::testing::Test
{
protected:
    // The element type is registered before its list, whose signature is built from it. One bus
    // serves the whole suite; each test has its own connection to it.
    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<TestWindow>();
        qDBusRegisterMetaType<QList<TestWindow>>();
        bus = new PrivateBus;
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    // connectToBus() hands back the existing connection when a name is already in use, so each
    // test counts up to a new one: fenlo-1, fenlo-2 and so on. The counter is static because gtest
    // builds a new fixture for every test.
    void SetUp() override
    {
        ASSERT_TRUE(bus->isRunning());
        fenlo = QDBusConnection::connectToBus(bus->address(), QString("fenlo-%1").arg(++round));
        ASSERT_TRUE(fenlo.isConnected());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(fenlo.name()); }

    // `pointer` is declared last and so destroyed first, while the counter its callback increments
    // and the ports it was given still exist.
    struct Ports
    {
        std::shared_ptr<ShellExtension> extension;
        std::shared_ptr<SurfacePointer> window = std::make_shared<SurfacePointer>();
        std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
        std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
        int hints = 0;
        std::unique_ptr<ShellPointer> pointer;
    };

    std::unique_ptr<Ports> makePorts()
    {
        auto ports = std::make_unique<Ports>();
        ports->extension = std::make_shared<ShellExtension>(fenlo);
        // The callback keeps the address of the Ports object itself, which stays the same when the
        // unique_ptr is moved out to the caller.
        Ports *raw = ports.get();
        ports->pointer = std::make_unique<ShellPointer>(
            ports->extension, ports->window, ports->clock, ports->timers, [raw] { ++raw->hints; });
        return ports;
    }

    static PrivateBus *bus;
    // QDBusConnection has no default constructor; this one stands for no connection until SetUp()
    // assigns a real one.
    QDBusConnection fenlo{QString()};
    static inline int round = 0;
};

PrivateBus *ShellExtensionTest::bus = nullptr;

// Both zones are centred on x = 960: the notch spans 854 to 1066 and y up to 38, the open panel
// 616 to 1304 and y up to 252. So (950, 10) lies in both, (950, 60) only in the open one and (300,
// 700) in neither.
const QRectF notchZone(854, -6, 212, 44);
const QRectF openZone(616, -14, 688, 266);

// Compares with the one agreed position for "nowhere near", not with a zone: (300, 700) is outside
// the panel and still not away.
bool isAway(const PointerReading &reading)
{
    return reading.position == SurfacePointer::farOutside;
}

} // namespace

TEST_F(ShellExtensionTest, ThePointerComesFromTheShellsCrossingsAndItsAnswersWhileOpen)
{
    TestShell shell(bus->address(), "shell");
    auto ports = makePorts();
    ShellPointer &pointer = *ports->pointer;
    // The area is set before the extension is known to be there, so it has to be remembered and
    // sent once the shell answers. It arrives as four integers.
    pointer.watch(notchZone, false);
    ASSERT_TRUE(waitUntil([&] { return ports->extension->isAvailable(); }));
    ASSERT_TRUE(waitUntil([&] { return !shell.watched.isEmpty(); }));
    EXPECT_EQ(shell.watched.last(), (QVariantList{854, -6, 212, 44}));
    EXPECT_TRUE(isAway(pointer.read()));

    // Collapsed, the crossings say it all: nothing is asked at the heartbeat.
    shell.cross(true, {950, 10}, false);
    // Signals are delivered only while the event loop runs, which waitUntil() sees to. The
    // readings after that repeat the last crossing's position.
    ASSERT_TRUE(waitUntil([&] { return !isAway(pointer.read()); }));
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_EQ(pointer.read().position, QPointF(950, 10));
    shell.cross(false, {950, 60}, false);
    ASSERT_TRUE(waitUntil([&] { return isAway(pointer.read()); }));
    EXPECT_EQ(shell.count("Pointer"), 0);

    // A drag arrives: the first reading says the button was held outside, as a global pointer
    // read just before would have, so that the panel opens on the files tab.
    shell.cross(true, {960, 12}, true);
    // Readings are not repeatable here: the one that ends this wait uses up the arrival, and only
    // the next gives the position. An extra read() in between would hide the step being tested.
    ASSERT_TRUE(waitUntil([&] { return pointer.read().primaryDown; }));
    // (the reading that saw it was the arrival's own, away with the button down)
    const PointerReading after = pointer.read();
    EXPECT_EQ(after.position, QPointF(960, 12));
    EXPECT_TRUE(after.primaryDown);

    // Open, the buttons count everywhere: each heartbeat asks, one question at a time.
    pointer.watch(openZone, true);
    ASSERT_TRUE(waitUntil([&] { return shell.watched.size() == 2; }));
    EXPECT_EQ(shell.watched.last(), (QVariantList{616, -14, 688, 266}));
    shell.pointer = {{300, 700}, true};
    // A reading does not wait for the shell; it returns what earlier answers brought, so several
    // may pass before the new position shows. This one is reported although it lies outside the
    // watched area.
    ASSERT_TRUE(waitUntil([&] { return pointer.read().position == QPointF(300, 700); }));
    EXPECT_TRUE(pointer.read().primaryDown);
    shell.holdPointer = true;
    // A question from the reading above may still be on its way; it then becomes the held one.
    // Either way five readings without an answer may add just one call, giving asked + 1 and not
    // asked + 5.
    const int asked = shell.count("Pointer");
    for (int tick = 0; tick < 5; ++tick) {
        pointer.read();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return shell.count("Pointer") == asked + 1; }));
    shell.pointer = {{310, 720}, false};
    shell.answerHeldPointer();
    ASSERT_TRUE(waitUntil([&] { return pointer.read().position == QPointF(310, 720); }));
    EXPECT_EQ(ports->hints, 0);
}

// The shell turns extensions off while the screen is locked, and on again after: nothing to
// tell the user, and everything is sent again.
TEST_F(ShellExtensionTest, AnExtensionThatGoesAndComesBackIsTakenUpAgainWithoutAWord)
{
    auto ports = makePorts();
    ports->pointer->watch(notchZone, false);
    {
        TestShell shell(bus->address(), "before-the-lock");
        ASSERT_TRUE(waitUntil([&] { return !shell.watched.isEmpty(); }));
        // The time after which a missing extension is reported passes while the extension is
        // there, so it must not lead to a hint later, when the shell goes.
        ports->timers->advance(ShellPointer::missingSeconds);
    }
    ASSERT_TRUE(waitUntil([&] { return !ports->extension->isAvailable(); }));
    ports->timers->advance(60);
    EXPECT_EQ(ports->hints, 0);
    TestShell unlocked(bus->address(), "after-the-lock");
    // Nobody calls watch() again: the area set before the first shell came is what the second one
    // must receive.
    ASSERT_TRUE(waitUntil([&] { return !unlocked.watched.isEmpty(); }));
    EXPECT_EQ(unlocked.watched.last(), (QVariantList{854, -6, 212, 44}));
    unlocked.cross(true, {950, 10}, false);
    EXPECT_TRUE(waitUntil([&] { return !isAway(ports->pointer->read()); }));
}

TEST_F(ShellExtensionTest, OnlyTheShellItselfIsListenedTo)
{
    // Another program takes the name before the shell does: its crossings move nothing, and
    // the panel's own window tells of the pointer.
    TestShell impostor(bus->address(), "impostor", false, true);
    // Each name has an owner, but not the same one. The extension's name counts only when the
    // shell's own connection holds it, and the impostor is not even sent a question.
    TestShell shell(bus->address(), "shell-without-extension", true, false);
    auto ports = makePorts();
    ports->pointer->watch(notchZone, false);
    QCoreApplication::processEvents();
    // A condition that never holds just runs the event loop for the given time, so that a call or
    // signal that ought not to come would have the chance to.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(ports->extension->isAvailable());
    EXPECT_TRUE(impostor.calls.isEmpty()) << qPrintable(impostor.calls.join(", "));
    ports->window->moved({900, 5}, false);
    EXPECT_EQ(ports->pointer->read().position, QPointF(900, 5));

    // Nobody answers: the user is told once, after a while.
    ports->timers->advance(ShellPointer::missingSeconds - 0.5);
    EXPECT_EQ(ports->hints, 0);
    // This brings the total to missingSeconds + 0.5, just past the limit, where the step before
    // stopped 0.5 short of it. A further minute must not repeat the hint.
    ports->timers->advance(1);
    EXPECT_EQ(ports->hints, 1);
    ports->timers->advance(60);
    EXPECT_EQ(ports->hints, 1);
}

TEST_F(ShellExtensionTest, AShellThatRefusesOrAnswersAmissIsNotTakenAtItsWord)
{
    {
        TestShell shell(bus->address(), "refusing");
        shell.refuse = true;
        auto ports = makePorts();
        ports->pointer->watch(notchZone, false);
        // The refused call is counted as well, which shows the extension did ask. An owner of both
        // names is not enough to be available: Windows has to be answered properly, as the
        // malformed case below shows too.
        ASSERT_TRUE(waitUntil([&] { return shell.count("Windows") == 1; }));
        waitUntil([] { return false; }, 200);
        EXPECT_FALSE(ports->extension->isAvailable());
        ports->timers->advance(ShellPointer::missingSeconds);
        EXPECT_EQ(ports->hints, 1);
    }
    {
        TestShell shell(bus->address(), "malformed");
        shell.malformed = true;
        auto ports = makePorts();
        ASSERT_TRUE(waitUntil([&] { return shell.count("Windows") == 1; }));
        waitUntil([] { return false; }, 200);
        EXPECT_FALSE(ports->extension->isAvailable());
    }
    {
        // Signals of the wrong shape are dropped.
        TestShell shell(bus->address(), "odd-signals");
        auto ports = makePorts();
        ports->pointer->watch(notchZone, false);
        ASSERT_TRUE(waitUntil([&] { return ports->extension->isAvailable(); }));
        // In turn: three arguments instead of four, doubles in place of integers, and a string in
        // place of the first boolean. The well-formed crossing at the end shows that signals do
        // get through, so the silence before it means they were dropped.
        shell.sendRaw("AreaCrossed", {true, 950, 10});
        shell.sendRaw("AreaCrossed", {true, 950.5, 10.5, false});
        shell.sendRaw("AreaCrossed", {QString("true"), 950, 10, false});
        waitUntil([] { return false; }, 200);
        EXPECT_TRUE(isAway(ports->pointer->read()));
        shell.cross(true, {950, 10}, false);
        EXPECT_TRUE(waitUntil([&] { return !isAway(ports->pointer->read()); }));
    }
}

TEST_F(ShellExtensionTest, WithoutTheExtensionAnOpenPanelThatHearsNothingTakesThePointerForGone)
{
    auto ports = makePorts();
    ShellPointer &pointer = *ports->pointer;
    SurfacePointer &window = *ports->window;
    pointer.watch(notchZone, false);
    window.moved({950, 10}, false);
    // The closed notch has no time limit: a pointer resting on it sends no further moves and must
    // still be reported.
    ports->clock->t += 10;
    EXPECT_EQ(pointer.read().position, QPointF(950, 10)) << "resting on the closed notch";

    pointer.watch(openZone, true);
    // The last move is by now more than ten seconds older than quietSeconds allows, yet the
    // position stands, so the time spent on the closed notch is not counted against the open
    // panel.
    ports->clock->t += ShellPointer::quietSeconds - 0.1;
    EXPECT_EQ(pointer.read().position, QPointF(950, 10));
    window.moved({700, 100}, false);
    // Read before the clock advances, so that the move is noticed at the present time and the
    // quiet period starts afresh from it.
    pointer.read();
    ports->clock->t += ShellPointer::quietSeconds - 0.1;
    EXPECT_EQ(pointer.read().position, QPointF(700, 100)) << "a move inside counts as word";
    ports->clock->t += 0.1;
    EXPECT_TRUE(isAway(pointer.read()));
    EXPECT_TRUE(isAway(pointer.read())) << "gone until the window sees it again";
    window.moved({710, 90}, false);
    EXPECT_EQ(pointer.read().position, QPointF(710, 90));
    // Leaving is believed at once, without waiting for quietSeconds.
    window.left();
    EXPECT_TRUE(isAway(pointer.read()));
}

TEST_F(ShellExtensionTest, TheMonitorsApplicationsAreTheShellsWindowsByProcess)
{
    TestShell shell(bus->address(), "windows");
    const quint32 self = quint32(QCoreApplication::applicationPid());
    // Five windows make two applications: 4242 has two windows but one entry, process 0 is unknown
    // and left out, and so is this very process.
    shell.windows = {
        {1, "org.gnome.TextEditor", "Notes", 4242, false, false},
        {2, "org.gnome.TextEditor", "Other notes", 4242, false, true},
        {3, "", "A window of nobody known", 0, false, false},
        {4, "org.fenlo.Fenlo", "Fenlo's own", self, false, false},
        {5, "mpv", "A film", 5151, true, false},
    };
    auto extension = std::make_shared<ShellExtension>(fenlo);
    // The index is given nothing to look names up in, so the names expected below are the windows'
    // appId values.
    ShellApplications applications(extension, ApplicationIndex([] { return QStringList(); }, {}),
                                   nullptr);
    // The event loop has not run since the extension was made, so no answer can have been taken in
    // yet.
    EXPECT_TRUE(applications.runningApplications().isEmpty()) << "before the shell answers";
    ASSERT_TRUE(waitUntil([&] { return extension->windows().size() == 5; }));
    EXPECT_EQ(extension->windows()[4].fullscreen, true);
    EXPECT_EQ(extension->windows()[1].focused, true);

    const QHash<qint32, RunningApplication> running = applications.runningApplications();
    EXPECT_EQ(running.keys().size(), 2);
    EXPECT_EQ(running.value(4242).name, "org.gnome.TextEditor");
    EXPECT_EQ(running.value(5151).name, "mpv");
    EXPECT_TRUE(running.value(5151).regular);

    applications.quit(4242);
    applications.quit(9999); // no window of it: nothing is asked
    // Window 3 does carry process 0, but that means no known process, so nothing may be closed for
    // it.
    applications.quit(0);
    ASSERT_TRUE(waitUntil([&] { return !shell.closed.isEmpty(); }));
    // Gives a wrongly sent second request time to arrive before the list is compared as a whole.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(shell.closed, QList<quint32>{4242});

    // The list follows the shell's word, and is bounded.
    shell.windows.clear();
    for (int i = 0; i < ShellExtension::maxWindows + 10; ++i)
        shell.windows.append({quint64(i), QString(5000, QChar('x')), "t", 100, false, false});
    // The signal carries no list, so the extension has to ask for Windows again; the shell's
    // windows must be changed before it is sent. Of the maxWindows + 10 entries the first
    // maxWindows are expected, with each 5000-character appId cut to maxTextLength.
    shell.windowsChanged();
    ASSERT_TRUE(
        waitUntil([&] { return extension->windows().size() == ShellExtension::maxWindows; }));
    EXPECT_EQ(extension->windows().first().appId.size(), ShellExtension::maxTextLength);
}

// The focused window in full screen hides the notch; one that is full screen but not focused,
// or focused and not full screen, does not. The list names no monitor: every screen counts.
TEST_F(ShellExtensionTest, TheFocusedWindowInFullScreenIsTold)
{
    TestShell shell(bus->address(), "windows");
    shell.windows = {
        {1, "mpv", "A film", 5151, true, false},
        {2, "org.gnome.TextEditor", "Notes", 4242, false, true},
    };
    auto extension = std::make_shared<ShellExtension>(fenlo);
    ShellFullScreen fullScreen(extension);
    int told = 0;
    QObject::connect(&fullScreen, &FullScreenPort::changed, [&] { ++told; });
    const QRectF screen(0, 0, 1920, 1080);
    EXPECT_TRUE(fullScreen.canTell());
    ASSERT_TRUE(waitUntil([&] { return extension->windows().size() == 2; }));
    // One window is full screen and the other focused; the two flags count only on the same
    // window. The list's arrival alone leaves the answer at no, so nothing is announced.
    EXPECT_FALSE(fullScreen.activeWindowFullScreen(screen));
    EXPECT_EQ(told, 0);

    shell.windows[0].focused = true;
    shell.windows[1].focused = false;
    shell.windowsChanged();
    ASSERT_TRUE(waitUntil([&] { return told == 1; }));
    EXPECT_TRUE(fullScreen.activeWindowFullScreen(screen));
    // A second screen to the right, starting at x = 1920, gets the same answer as the first.
    EXPECT_TRUE(fullScreen.activeWindowFullScreen(screen.translated(1920, 0)));

    shell.windows[0].fullscreen = false;
    shell.windowsChanged();
    ASSERT_TRUE(waitUntil([&] { return told == 2; }));
    EXPECT_FALSE(fullScreen.activeWindowFullScreen(screen));
}

TEST_F(ShellExtensionTest, TheClockIsToldAgainWhenTheExtensionReturns)
{
    auto extension = std::make_shared<ShellExtension>(fenlo);
    // Nobody is there to be told yet, so the wish has to be kept until a shell appears.
    extension->setClockAside(true);
    {
        TestShell shell(bus->address(), "first-shell");
        ASSERT_TRUE(waitUntil([&] { return !shell.clockAside.isEmpty(); }));
        EXPECT_EQ(shell.clockAside, QList<bool>{true});
    }
    // The extension must have noticed the first shell's going before the second comes, so that the
    // return is seen as a new arrival.
    ASSERT_TRUE(waitUntil([&] { return !extension->isAvailable(); }));
    TestShell again(bus->address(), "second-shell");
    ASSERT_TRUE(waitUntil([&] { return !again.clockAside.isEmpty(); }));
    extension->setClockAside(false);
    ASSERT_TRUE(waitUntil([&] { return again.clockAside.size() == 2; }));
    // One call for the return and one for the change: the value is neither skipped nor sent twice.
    EXPECT_EQ(again.clockAside, (QList<bool>{true, false}));
}
