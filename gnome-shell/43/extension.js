// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's extension as GNOME Shell 43 and 44 load it: a script of the old imports system.
/* exported init */

const {GLib, Gio, Meta, Shell, Clutter} = imports.gi;

class FenloExtension {
    constructor(meta) {
        this._meta = meta;
        this._shell = null;
    }

    enable() {
        const Main = imports.ui.main;
        const me = imports.misc.extensionUtils.getCurrentExtension() ?? this._meta;
        const {FenloShell} = me.imports.core;
        this._shell = new FenloShell({GLib, Gio, Meta, Shell, Clutter, Main, global},
            me.metadata['fenlo-executable']);
        this._shell.enable();
    }

    disable() {
        this._shell?.disable();
        this._shell = null;
    }
}

function init(meta) {
    return new FenloExtension(meta);
}
