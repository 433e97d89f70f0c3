// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/GnomeSuite.h"

#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Why this program could not have namespaces of its own; empty when it has them.
QString isolation;

} // namespace

HeadlessGnome *GnomeSuite::gnome = nullptr;

// Starts the shell only when it is installed and the namespaces were made; otherwise gnome stays
// null and SetUp() skips or fails the test with the reason.
void GnomeSuite::SetUpTestSuite()
{
    if (HeadlessGnome::isInstalled() && isolation.isEmpty())
        gnome = new HeadlessGnome({QStringLiteral(FENLO_SHELL_EXTENSION)});
}

void GnomeSuite::TearDownTestSuite()
{
    delete gnome;
    gnome = nullptr;
}

void GnomeSuite::SetUp()
{
    if (!HeadlessGnome::isInstalled())
        GTEST_SKIP() << "gnome-shell is not installed";
    ASSERT_TRUE(isolation.isEmpty()) << isolation.toStdString();
    // The null check comes first, so that a shell that was not made does not crash its own failure
    // message.
    ASSERT_TRUE(gnome && gnome->isRunning()) << (gnome ? gnome->error().toStdString() : "");
    ASSERT_TRUE(gnome->clearNotifications());
}

void GnomeSuite::TearDown()
{
    if (gnome && gnome->buttonHeld(1))
        gnome->release(1);
}

int runGnomeTests(int argc, char **argv)
{
    // Before any thread exists.
    isolation = HeadlessGnome::isolateThisProcess();
    // The platform and the runtime folder have to be in the environment before QGuiApplication is
    // made; runtime is declared before app, so it is removed after it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
