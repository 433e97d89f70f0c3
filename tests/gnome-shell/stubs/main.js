// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for GNOME Shell's resource:///org/gnome/shell/ui/main.js.
export const panel = null;
export const sessionMode = null;
