// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/TerminationSignals.h"

#include "common/PendingWrites.h"

#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> shuttingDown = false;

void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// On the watching thread: nothing here waits for the main thread.
[[noreturn]] void endAfterSignal(std::chrono::milliseconds grace,
                                 std::chrono::milliseconds writeTime,
                                 std::chrono::milliseconds shutdownTime)
{
    char byte;
    while (::read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [app] {
                // Keys typed just before the signal still count: take in what the display
                // server has sent so far, then quit.
                if (qobject_cast<QGuiApplication *>(app))
                    QGuiApplication::sync();
                QCoreApplication::processEvents();
                app->quit();
            },
            Qt::QueuedConnection);
    }
    std::this_thread::sleep_for(grace);
    // Not stuck but busy shutting down: that gets its time, in small steps.
    const auto shutdownEnds = std::chrono::steady_clock::now() + shutdownTime;
    while (shuttingDown && std::chrono::steady_clock::now() < shutdownEnds)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Still here: the usual shutdown has not finished. The write may itself wait for the stuck
    // main thread (a settings file it is in the middle of writing), so it gets a time limit.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    std::thread([written] {
        PendingWrites::writeAll();
        written->set_value();
    }).detach();
    done.wait_for(writeTime);
    ::_exit(0);
}

} // namespace

void shutdownUnderWay()
{
    shuttingDown = true;
}

void writePendingAtExit()
{
    std::atexit([] { PendingWrites::writeAll(); });
}

void quitOnTerminationSignals(std::chrono::milliseconds grace, std::chrono::milliseconds writeTime,
                              std::chrono::milliseconds shutdownTime)
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    // A flood of signals fills the pipe; the handler must not wait for room in it.
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(endAfterSignal, grace, writeTime, shutdownTime).detach();
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
