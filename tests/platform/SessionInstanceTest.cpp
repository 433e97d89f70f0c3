// SPDX-License-Identifier: GPL-3.0-or-later
// Two starts of Fenlo on a private session bus: the first owns the session, a later one hands
// it requests or takes its place.
#include "platform/linux/SessionInstance.h"
#include "support/Processes.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTimer>

namespace {

class SessionInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    void TearDown() override
    {
        starts.clear();
        for (const QString &name : names)
            QDBusConnection::disconnectFromBus(name);
    }

    // A start of its own: a connection to the bus and the instance on it.
    SessionInstance &start()
    {
        const QString name = QStringLiteral("start%1").arg(names.size());
        names << name;
        starts.push_back(std::make_unique<SessionInstance>(
            QDBusConnection::connectToBus(bus.address(), name)));
        return *starts.back();
    }

    // Ends a start as its process would: the instance and its connection go.
    void end(SessionInstance &instance)
    {
        for (auto it = starts.begin(); it != starts.end(); ++it) {
            if (it->get() == &instance) {
                const QString name = names[it - starts.begin()];
                it->reset();
                QDBusConnection::disconnectFromBus(name);
            }
        }
    }

    QString owner()
    {
        QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), "observer");
        names << "observer";
        return observer.interface()->serviceOwner(SessionInstance::kBusName).value();
    }

    PrivateBus bus;
    QStringList names;
    std::vector<std::unique_ptr<SessionInstance>> starts;
};

} // namespace

TEST_F(SessionInstanceTest, ALaterStartHandsItsRequestsToTheFirst)
{
    SessionInstance &first = start();
    QSignalSpy activated(&first, &AppInstance::activated);
    QSignalSpy settings(&first, &AppInstance::settingsRequested);
    QSignalSpy replaced(&first, &AppInstance::replaced);
    ASSERT_TRUE(first.claim(false));

    SessionInstance &later = start();
    EXPECT_FALSE(later.claim(false));
    EXPECT_TRUE(later.tell(AppInstance::Request::ShowSettings));
    EXPECT_TRUE(waitUntil([&] { return settings.count() == 1; }));
    EXPECT_TRUE(later.tell(AppInstance::Request::Activate));
    EXPECT_TRUE(waitUntil([&] { return activated.count() == 1; }));
    // A refused start answers nothing itself.
    EXPECT_FALSE(start().claim(false));
    EXPECT_TRUE(later.tell(AppInstance::Request::ShowSettings));
    EXPECT_TRUE(waitUntil([&] { return settings.count() == 2; }));
    EXPECT_EQ(replaced.count(), 0);
}

TEST_F(SessionInstanceTest, NobodyToTellWhenNoFenloRuns)
{
    SessionInstance &lone = start();
    EXPECT_FALSE(lone.tell(AppInstance::Request::Activate));
    ASSERT_TRUE(lone.claim(false));
    // The first may claim again: it is already the session's.
    EXPECT_TRUE(lone.claim(false));

    // Once the first has ended, the next start owns the session.
    end(lone);
    SessionInstance &next = start();
    EXPECT_TRUE(next.claim(false));
}

TEST_F(SessionInstanceTest, AReplacingStartWaitsUntilTheFirstHasEnded)
{
    SessionInstance &first = start();
    ASSERT_TRUE(first.claim(false));
    // The first ends a little after it is told, as a process quitting through its event loop.
    bool ended = false;
    QObject::connect(&first, &AppInstance::replaced, [&] {
        QTimer::singleShot(300, [&] {
            end(first);
            ended = true;
        });
    });

    SessionInstance &later = start();
    const QString laterName = QDBusConnection(names.last()).baseService();
    ASSERT_TRUE(later.claim(true));
    EXPECT_TRUE(ended) << "took over while the first still ran";
    EXPECT_EQ(owner(), laterName);
    EXPECT_FALSE(start().claim(false));
}

TEST_F(SessionInstanceTest, AReplacingStartGivesUpWaitingForOneThatNeverEnds)
{
    SessionInstance &first = start();
    ASSERT_TRUE(first.claim(false));
    QSignalSpy replaced(&first, &AppInstance::replaced);

    SessionInstance &later = start();
    later.replaceTimeoutMs = 500;
    ASSERT_TRUE(later.claim(true));
    EXPECT_EQ(owner(), QDBusConnection(names.last()).baseService());
    EXPECT_EQ(replaced.count(), 1);
}

TEST_F(SessionInstanceTest, WithoutABusEveryStartRunsOnItsOwn)
{
    SessionInstance lost(QDBusConnection::connectToBus("unix:path=/nonexistent", "lost"));
    names << "lost";
    EXPECT_TRUE(lost.claim(false));
    EXPECT_TRUE(lost.claim(true));
    EXPECT_FALSE(lost.tell(AppInstance::Request::ShowSettings));
}

// Starts that replace at the same moment, as separate processes: however their requests
// interleave on the bus, one of them owns the session afterwards and the rest have ended.
TEST_F(SessionInstanceTest, RacingReplacementsLeaveExactlyOneOwner)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), "observer");
    names << "observer";

    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<QProcess>> claimants;
        const auto launch = [&](const QStringList &arguments) {
            claimants.push_back(std::make_unique<QProcess>());
            claimants.back()->setProcessEnvironment(environment);
            claimants.back()->start(QStringLiteral(SESSION_CLAIMANT), arguments);
            return claimants.back().get();
        };
        QProcess *first = launch({});
        ASSERT_TRUE(waitUntil([&] { return first->readAllStandardOutput().contains("owner"); },
                              15000))
            << "round " << round;
        launch({"--replace"});
        launch({"--replace"});

        const auto running = [&] {
            QList<QProcess *> alive;
            for (const auto &claimant : claimants)
                if (claimant->state() != QProcess::NotRunning)
                    alive << claimant.get();
            return alive;
        };
        ASSERT_TRUE(waitUntil([&] { return running().size() <= 1; }, 15000))
            << "round " << round << ": " << running().size() << " sessions' owners run";
        // What looks settled has to stay so: a start that lost but runs on would show here.
        waitUntil([] { return false; }, 300);
        const QList<QProcess *> alive = running();
        ASSERT_EQ(alive.size(), 1) << "round " << round;
        const QDBusReply<uint> ownerPid = observer.interface()->servicePid(SessionInstance::kBusName);
        ASSERT_TRUE(ownerPid.isValid()) << "round " << round << ": nobody owns the session";
        EXPECT_EQ(qint64(ownerPid.value()), alive.first()->processId()) << "round " << round;
        for (const auto &claimant : claimants) {
            if (claimant.get() == alive.first())
                continue;
            EXPECT_EQ(claimant->exitStatus(), QProcess::NormalExit) << "round " << round;
            EXPECT_EQ(claimant->exitCode(), 0) << "round " << round;
        }
        alive.first()->kill();
        alive.first()->waitForFinished(3000);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !observer.interface()
                            ->isServiceRegistered(SessionInstance::kBusName)
                            .value();
            },
            15000));
    }
}
