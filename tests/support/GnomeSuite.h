// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/HeadlessGnome.h"

#include <gtest/gtest.h>

// One headless GNOME Shell for a whole test suite, with Fenlo's extension as the build lays it
// out for GNOME 43 (which lets in the fenlo built beside it). The suite's program runs
// runGnomeTests() as its main, which gives it namespaces of its own first.
class GnomeSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Skips where gnome-shell is not installed; fails where the shell could not start.
    void SetUp() override;
    // Lets go of what a test held, so that the next one starts from a resting pointer.
    void TearDown() override;

    static HeadlessGnome *gnome;
};

// Isolates the process (see HeadlessGnome::isolateThisProcess), then runs the tests.
int runGnomeTests(int argc, char **argv);
