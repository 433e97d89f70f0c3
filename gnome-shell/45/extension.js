// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's extension as GNOME Shell 45 and later load it: an ES module.

import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import Clutter from 'gi://Clutter';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {FenloShell} from './core.js';

export default class FenloExtension extends Extension {
    enable() {
        this._shell = new FenloShell({GLib, Gio, Meta, Shell, Clutter, Main, global},
            this.metadata['fenlo-executable']);
        this._shell.enable();
    }

    disable() {
        this._shell?.disable();
        this._shell = null;
    }
}
