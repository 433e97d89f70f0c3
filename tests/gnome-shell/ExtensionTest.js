// SPDX-License-Identifier: GPL-3.0-or-later
// Fenlo's GNOME Shell extension outside the shell: both flavours as the build lays them out load
// in gjs the way their shells load them (GNOME 45's through stand-ins for the shell's own
// modules), and the shared core, in either flavour, keeps the D-Bus contract against fakes of
// the shell and the bus.
//   gjs -m ExtensionTest.js BUILD/gnome-shell STUBS.gresource org.fenlo.Shell.xml

import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import System from 'system';

const [layout, stubs, contractPath] = ARGV;
const UUID = 'fenlo@fenlo.org';
let failures = 0;

function check(what, ok, detail = '') {
    if (!ok) {
        failures++;
        printerr(`FAIL: ${what}${detail === '' ? '' : `: ${detail}`}`);
    }
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const checkSame = (what, actual, expected) =>
    check(what, same(actual, expected), `${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
const dirOf = flavour => `${layout}/${flavour}/${UUID}`;

function readText(path) {
    const [, bytes] = GLib.file_get_contents(path);
    return new TextDecoder().decode(bytes);
}

// --- Both flavours as laid out.

const metadata = {};
for (const [flavour, versions] of [[43, ['43', '44']], [45, ['45', '46', '47']]]) {
    const data = JSON.parse(readText(`${dirOf(flavour)}/metadata.json`));
    metadata[flavour] = data;
    checkSame(`${flavour}: uuid`, data.uuid, UUID);
    checkSame(`${flavour}: name`, data.name, 'Fenlo');
    checkSame(`${flavour}: shell versions`, data['shell-version'], versions);
    check(`${flavour}: a description`, typeof data.description === 'string' && data.description !== '');
    check(`${flavour}: no url`, !('url' in data));
    check(`${flavour}: Fenlo's executable is an absolute path`,
        typeof data['fenlo-executable'] === 'string' && data['fenlo-executable'].startsWith('/'),
        data['fenlo-executable']);
}

Gio.Resource.load(stubs)._register();
const moduleEntry = await import(`file://${dirOf(45)}/extension.js`);
const {Extension} = await import('resource:///org/gnome/shell/extensions/extension.js');
check('45: the default export is an Extension', moduleEntry.default?.prototype instanceof Extension);
const moduleExtension = new moduleEntry.default(metadata[45]);
check('45: enable and disable',
    typeof moduleExtension.enable === 'function' && typeof moduleExtension.disable === 'function');
const moduleCore = await import(`file://${dirOf(45)}/core.js`);

// GNOME 43 reads extension.js and core.js as scripts of the old imports system.
check('43: the core is a script', !/^\s*(export|import)\b/m.test(readText(`${dirOf(43)}/core.js`)));
imports.searchPath.unshift(dirOf(43));
const legacyExtension = imports.extension.init({metadata: metadata[43]});
check('43: init() gives enable and disable',
    typeof legacyExtension.enable === 'function' && typeof legacyExtension.disable === 'function');
const legacyCore = imports.core;

// --- The core against fakes.

// The core's own copy of the interface is the contract.
function describe(xml) {
    const iface = Gio.DBusNodeInfo.new_for_xml(xml).lookup_interface('org.fenlo.Shell');
    const args = list => list.map(a => `${a.name}:${a.signature}`);
    return {
        methods: iface.methods.map(m => [m.name, args(m.in_args), args(m.out_args)]),
        signals: iface.signals.map(s => [s.name, args(s.args)]),
    };
}
for (const core of [moduleCore, legacyCore])
    checkSame('the core offers the interface as written', describe(core.FENLO_INTERFACE_XML),
        describe(readText(contractPath)));

class Emitter {
    constructor() {
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(name, handler) {
        this._handlers.set(this._nextId, {name, handler});
        return this._nextId++;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`no handler ${id}`);
    }

    emit(name, ...args) {
        for (const {name: n, handler} of [...this._handlers.values()]) {
            if (n === name)
                handler(this, ...args);
        }
    }

    get connections() {
        return this._handlers.size;
    }
}

class Box {
    constructor() {
        this.children = [];
    }

    get_children() {
        return [...this.children];
    }

    get_n_children() {
        return this.children.length;
    }

    get_child_at_index(i) {
        return this.children[i] ?? null;
    }

    insert_child_at_index(child, i) {
        child.parent = this;
        this.children.splice(i, 0, child);
    }

    remove_child(child) {
        this.children.splice(this.children.indexOf(child), 1);
        child.parent = null;
    }
}

const NORMAL = 0;
const DIALOG = 3;

class Window extends Emitter {
    constructor(fields) {
        super();
        Object.assign(this, {type: NORMAL, skip: false, app: null, gtkId: null, wmClass: null,
            title: '', pid: 0, fullscreen: false, focus: false, deleted: null}, fields);
    }

    get_window_type() {
        return this.type;
    }

    is_skip_taskbar() {
        return this.skip;
    }

    get_id() {
        return this.id;
    }

    get_title() {
        return this.title;
    }

    get_pid() {
        return this.pid;
    }

    is_fullscreen() {
        return this.fullscreen;
    }

    has_focus() {
        return this.focus;
    }

    get_gtk_application_id() {
        return this.gtkId;
    }

    get_wm_class() {
        return this.wmClass;
    }

    delete(timestamp) {
        this.deleted = timestamp;
    }
}

const app = (id, windowBacked = false) => ({get_id: () => id, is_window_backed: () => windowBacked});

function makeWorld(windows = []) {
    const world = {
        lookups: [], signals: [], owned: null, exported: null, impl: null, watches: new Map(),
        idles: new Map(), pointer: [0, 0, 0], windows,
        tracker: new Emitter(), windowTracker: new Emitter(), display: new Emitter(),
        sessionMode: new Emitter(), centre: new Box(), right: new Box(), clock: {parent: null},
    };
    let nextId = 1;
    world.windowTracker.get_window_app = w => w.app;
    world.display.list_all_windows = () => [...world.windows];
    world.display.sort_windows_by_stacking = list =>
        [...list].sort((a, b) => world.windows.indexOf(a) - world.windows.indexOf(b));
    world.clock.get_parent = () => world.clock.parent;
    world.right.insert_child_at_index({get_parent: () => world.right}, 0);
    world.centre.insert_child_at_index(world.clock, 0);
    const connection = {
        call(busName, path, iface, method, params, replyType, flags, timeout, cancellable, done) {
            world.lookups.push({destination: busName, method, name: params.deepUnpack()[0],
                answer: reply => done(connection, reply)});
        },
        call_finish(reply) {
            if (reply instanceof Error)
                throw reply;
            return reply;
        },
        emit_signal(destination, path, iface, name, params) {
            world.signals.push([destination, path, iface, name, params?.deepUnpack() ?? null]);
        },
    };
    world.deps = {
        GLib: {
            Variant: GLib.Variant, VariantType: GLib.VariantType, file_read_link: GLib.file_read_link,
            PRIORITY_DEFAULT_IDLE: GLib.PRIORITY_DEFAULT_IDLE, SOURCE_REMOVE: GLib.SOURCE_REMOVE,
            idle_add: (priority, fn) => {
                world.idles.set(nextId, fn);
                return nextId++;
            },
            source_remove: id => world.idles.delete(id),
        },
        Gio: {
            DBus: {session: connection},
            DBusExportedObject: {
                wrapJSObject: (xml, impl) => {
                    world.impl = impl;
                    return {export: (c, path) => (world.exported = path),
                        unexport: () => (world.exported = null)};
                },
            },
            bus_own_name_on_connection: (c, name) => {
                world.owned = name;
                return nextId++;
            },
            bus_unown_name: () => (world.owned = null),
            bus_watch_name_on_connection: (c, name, flags, appeared, vanished) => {
                world.watches.set(nextId, {name, vanished});
                return nextId++;
            },
            bus_unwatch_name: id => world.watches.delete(id),
            BusNameOwnerFlags: {NONE: 0}, BusNameWatcherFlags: {NONE: 0}, DBusCallFlags: {NONE: 0},
        },
        Meta: {WindowType: {NORMAL, DIALOG}, CursorTracker: {get_for_display: () => world.tracker}},
        Shell: {WindowTracker: {get_default: () => world.windowTracker}},
        Clutter: {ModifierType: {BUTTON1_MASK: 1 << 8}},
        Main: {
            panel: {statusArea: {dateMenu: {container: world.clock}}, _centerBox: world.centre,
                _rightBox: world.right},
            sessionMode: world.sessionMode,
        },
        global: {display: world.display, get_pointer: () => world.pointer, get_current_time: () => 42},
    };
    world.runIdles = () => {
        for (const [id, fn] of [...world.idles]) {
            world.idles.delete(id);
            fn();
        }
    };
    world.connections = () => world.tracker.connections + world.windowTracker.connections +
        world.display.connections + world.sessionMode.connections +
        world.windows.reduce((sum, w) => sum + w.connections, 0);
    world.clockAt = () => `${world.clock.parent === world.centre ? 'centre' : 'right'}:` +
        `${world.clock.parent.children.indexOf(world.clock)}`;
    return world;
}

function invoke(world, sender, method, ...params) {
    const invocation = {
        get_sender: () => sender,
        return_value(value) {
            this.reply = value === null ? [] : value.deepUnpack();
        },
        return_dbus_error(name) {
            this.error = name;
        },
    };
    world.impl[`${method}Async`](params, invocation);
    return invocation;
}

const selfExecutable = GLib.file_read_link('/proc/self/exe');
const selfPid = new Gio.Credentials().get_unix_pid();
const selfReply = new GLib.Variant('(u)', [selfPid]);
const DENIED = 'org.fenlo.Shell.Error.AccessDenied';

function admitted(FenloShell, windows = []) {
    const world = makeWorld(windows);
    const shell = new FenloShell(world.deps, selfExecutable);
    shell.enable();
    invoke(world, ':1.5', 'Pointer');
    world.lookups.shift().answer(selfReply);
    return [world, shell];
}

for (const [flavour, {FenloShell}] of [[45, moduleCore], [43, legacyCore]]) {
    const expect = (what, actual, expected) => checkSame(`${flavour}: ${what}`, actual, expected);

    // The sender check: only a process running the configured executable is let in.
    for (const [what, executable, reply, verdict] of [
        ['the configured program', selfExecutable, selfReply, true],
        ['another program', '/nonexistent/fenlo', selfReply, false],
        ['a replaced executable', `${selfExecutable} (deleted)`, selfReply, false],
        ['no process id', selfExecutable, new GLib.Variant('(u)', [0]), false],
        ['a failed lookup', selfExecutable, new Error('gone'), false],
    ]) {
        const world = makeWorld();
        new FenloShell(world.deps, executable).enable();
        const first = invoke(world, ':1.7', 'Pointer');
        const second = invoke(world, ':1.7', 'Pointer');
        expect(`${what}: one lookup, to the bus daemon`, world.lookups.map(l => [l.destination,
            l.method, l.name]), [['org.freedesktop.DBus', 'GetConnectionUnixProcessID', ':1.7']]);
        expect(`${what}: nothing answered before the verdict`, [first.reply, first.error], [undefined, undefined]);
        world.lookups.shift().answer(reply);
        const third = invoke(world, ':1.7', 'Pointer');
        expect(`${what}: the verdict is kept`, world.lookups.length, 0);
        for (const invocation of [first, second, third]) {
            expect(`${what}: answered`, verdict ? [invocation.reply, invocation.error]
                : [invocation.error, invocation.reply], verdict ? [[0, 0, false], undefined]
                : [DENIED, undefined]);
        }
    }
    {
        const world = makeWorld();
        new FenloShell(world.deps, '').enable();
        expect('no executable configured: refused', invoke(world, ':1.7', 'Pointer').error, DENIED);
    }

    // The pointer and the watched rectangle.
    {
        const [world] = admitted(FenloShell);
        world.pointer = [100, 100, 0];
        expect('WatchArea answers where the pointer is',
            invoke(world, ':1.5', 'WatchArea', 800, 0, 200, 40).reply, [false, 100, 100, false]);
        const crossings = [];
        for (const [x, y, mods] of [[800, 0, 0], [999, 39, 0], [1000, 20, 0], [900, 39, 256],
            [900, 40, 256], [950, 20, 0]]) {
            world.pointer = [x, y, mods];
            world.tracker.emit('position-invalidated');
        }
        for (const [destination, path, iface, name, params] of world.signals)
            crossings.push([destination, path, iface, name, ...params]);
        const crossing = (...args) => [':1.5', '/org/fenlo/Shell', 'org.fenlo.Shell', 'AreaCrossed', ...args];
        expect('AreaCrossed on each crossing only, to the client', crossings, [
            crossing(true, 800, 0, false), crossing(false, 1000, 20, false),
            crossing(true, 900, 39, true), crossing(false, 900, 40, true), crossing(true, 950, 20, false)]);
        world.pointer = [5, 6, 256];
        expect('Pointer', invoke(world, ':1.5', 'Pointer').reply, [5, 6, true]);
        expect('an empty rectangle stops watching',
            [invoke(world, ':1.5', 'WatchArea', 0, 0, 10, 0).reply, world.tracker.connections],
            [[false, 5, 6, true], 0]);
    }

    // Windows, bottom to top, and their changes.
    {
        const terminal = new Window({id: 11, app: app('org.gnome.Terminal.desktop'), title: 'T',
            pid: 100, focus: true});
        const gtk = new Window({id: 12, app: app('window:3', true), gtkId: 'org.example.App',
            wmClass: 'App', title: 'G', pid: 100, fullscreen: true});
        const xterm = new Window({id: 13, app: app('window:4', true), wmClass: 'xterm', pid: -1});
        const bare = new Window({id: 14, title: 'B', pid: 7});
        const dialog = new Window({id: 15, type: DIALOG, app: app('d.desktop'), pid: 100});
        const hidden = new Window({id: 16, skip: true, pid: 100});
        const [world] = admitted(FenloShell, [terminal, gtk, xterm, bare, dialog, hidden]);
        expect('Windows', invoke(world, ':1.5', 'Windows').reply, [[
            [11, 'org.gnome.Terminal', 'T', 100, false, true],
            [12, 'org.example.App', 'G', 100, true, false],
            [13, 'xterm', '', 0, false, false],
            [14, '', 'B', 7, false, false]]]);
        expect('nothing pending while nothing changes', [world.idles.size, world.signals], [0, []]);
        dialog.emit('notify::title');
        expect('an unlisted window\'s title is no change', world.idles.size, 0);
        terminal.emit('notify::title');
        gtk.emit('notify::fullscreen');
        world.display.emit('notify::focus-window');
        expect('a burst is one idle', world.idles.size, 1);
        world.runIdles();
        expect('one WindowsChanged, to the client', world.signals,
            [[':1.5', '/org/fenlo/Shell', 'org.fenlo.Shell', 'WindowsChanged', null]]);
        const late = new Window({id: 17, pid: 8});
        world.windows.push(late);
        world.display.emit('window-created', late);
        world.runIdles();
        late.emit('unmanaged');
        world.windows.pop();
        world.runIdles();
        expect('a window coming and going', [world.signals.length, late.connections], [3, 0]);
        expect('CloseWindows asks the normal windows of the process',
            [invoke(world, ':1.5', 'CloseWindows', 100).reply, terminal.deleted, gtk.deleted,
                dialog.deleted, hidden.deleted], [[2], 42, 42, null, null]);
        expect('CloseWindows(0) asks none', invoke(world, ':1.5', 'CloseWindows', 0).reply, [0]);
    }

    // The clock, and everything the client asked for ending when it leaves.
    {
        const [world] = admitted(FenloShell, [new Window({id: 1})]);
        invoke(world, ':1.5', 'SetClockAside', true);
        expect('the clock aside', world.clockAt(), 'right:0');
        world.centre.insert_child_at_index(world.clock, 0);
        world.right.remove_child(world.clock);
        world.sessionMode.emit('updated');
        expect('the clock stays aside when the panel is laid out again', world.clockAt(), 'right:0');
        invoke(world, ':1.5', 'SetClockAside', false);
        expect('the clock back', [world.clockAt(), world.sessionMode.connections], ['centre:0', 0]);
        invoke(world, ':1.5', 'SetClockAside', true);
        invoke(world, ':1.5', 'WatchArea', 0, 0, 10, 10);
        invoke(world, ':1.5', 'Windows');
        world.windows[0].emit('notify::title');
        const [watch] = [...world.watches.values()];
        expect('the client is watched', watch.name, ':1.5');
        watch.vanished();
        expect('a client leaving ends what it asked for',
            [world.clockAt(), world.connections(), world.idles.size, world.watches.size],
            ['centre:0', 0, 0, 0]);
        expect('a client that left is asked about again', [invoke(world, ':1.5', 'Pointer').reply,
            world.lookups.length], [undefined, 1]);
    }

    // A newer Fenlo takes over from an older one.
    {
        const [world] = admitted(FenloShell);
        invoke(world, ':1.5', 'WatchArea', 0, 0, 10, 10);
        invoke(world, ':1.9', 'Pointer');
        world.lookups.shift().answer(selfReply);
        expect('the newer caller is the client', [[...world.watches.values()].map(w => w.name),
            world.tracker.connections], [[':1.9'], 0]);
    }

    // disable() undoes everything.
    {
        const [world, shell] = admitted(FenloShell, [new Window({id: 1})]);
        invoke(world, ':1.5', 'SetClockAside', true);
        invoke(world, ':1.5', 'WatchArea', 0, 0, 10, 10);
        invoke(world, ':1.5', 'Windows');
        world.windows[0].emit('notify::title');
        const pending = invoke(world, ':1.8', 'Pointer');
        expect('enabled', [world.owned, world.exported], ['org.fenlo.Shell', '/org/fenlo/Shell']);
        shell.disable();
        expect('disabled', [world.owned, world.exported, world.clockAt(), world.connections(),
            world.idles.size, world.watches.size], [null, null, 'centre:0', 0, 0, 0]);
        world.lookups.shift().answer(selfReply);
        check(`${flavour}: a call pending at disable() is answered`, pending.error !== undefined);
    }
}

if (failures > 0) {
    printerr(`${failures} checks failed`);
    System.exit(1);
}
print('GNOME Shell extension: both flavours load, and the core keeps the contract');
