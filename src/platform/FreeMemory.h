// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Hands the pages the heap holds free back to the system. Fenlo runs all day: what a burst of
// work leaves free (the open panel's views, once gone) would otherwise stay resident for good.
void returnFreeMemory();
