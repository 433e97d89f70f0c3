// SPDX-License-Identifier: GPL-3.0-or-later
// What Fenlo's GNOME Shell extension does, shared by both of its flavours: the shell's own
// libraries come in through `deps`, so this file imports nothing and runs unchanged as a
// GNOME 45+ module and, without its last line, as a GNOME 43-44 script.

var FENLO_BUS_NAME = 'org.fenlo.Shell';
var FENLO_OBJECT_PATH = '/org/fenlo/Shell';
var FENLO_INTERFACE = 'org.fenlo.Shell';
var FENLO_ACCESS_DENIED = 'org.fenlo.Shell.Error.AccessDenied';

var FENLO_INTERFACE_XML = `<node>
  <interface name="org.fenlo.Shell">
    <method name="WatchArea">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="width" type="i" direction="in"/>
      <arg name="height" type="i" direction="in"/>
      <arg name="inside" type="b" direction="out"/>
      <arg name="pointerX" type="i" direction="out"/>
      <arg name="pointerY" type="i" direction="out"/>
      <arg name="primaryDown" type="b" direction="out"/>
    </method>
    <signal name="AreaCrossed">
      <arg name="inside" type="b"/>
      <arg name="pointerX" type="i"/>
      <arg name="pointerY" type="i"/>
      <arg name="primaryDown" type="b"/>
    </signal>
    <method name="Pointer">
      <arg name="pointerX" type="i" direction="out"/>
      <arg name="pointerY" type="i" direction="out"/>
      <arg name="primaryDown" type="b" direction="out"/>
    </method>
    <method name="Windows">
      <arg name="windows" type="a(tssubb)" direction="out"/>
    </method>
    <signal name="WindowsChanged"/>
    <method name="CloseWindows">
      <arg name="pid" type="u" direction="in"/>
      <arg name="asked" type="u" direction="out"/>
    </method>
    <method name="SetClockAside">
      <arg name="aside" type="b" direction="in"/>
    </method>
  </interface>
</node>`;

// Verdicts on callers that are gone are of no use; a bound keeps a stream of strangers from
// growing the cache without end.
var FENLO_VERDICT_CACHE_LIMIT = 64;

// Whether (x, y) lies in the rectangle: its left and top edges are in, its right and bottom
// edges out, so that rectangles side by side never both hold a point.
function fenloAreaHolds(area, x, y) {
    return area !== null && x >= area.x && y >= area.y &&
        x - area.x < area.width && y - area.y < area.height;
}

var FenloShell = class FenloShell {
    // deps: {GLib, Gio, Meta, Shell, Clutter, Main, global}; executable: the absolute path of
    // the one program let in.
    constructor(deps, executable) {
        this._deps = deps;
        this._executable = typeof executable === 'string' ? executable : '';
        this._connection = null;
        this._exported = null;
        this._nameId = 0;
        this._verdicts = new Map();
        this._client = null;
        this._clientWatchId = 0;
        this._area = null;
        this._inside = false;
        this._cursorTracker = null;
        this._cursorId = 0;
        this._windowSignals = null;
        this._displaySignals = [];
        this._trackerSignal = 0;
        this._changedIdleId = 0;
        this._clock = null;
        this._sessionModeId = 0;
    }

    enable() {
        const {Gio} = this._deps;
        this._connection = Gio.DBus.session;
        this._exported = Gio.DBusExportedObject.wrapJSObject(FENLO_INTERFACE_XML, this._methods());
        this._exported.export(this._connection, FENLO_OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(this._connection, FENLO_BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        const {Gio} = this._deps;
        this._dropClient();
        if (this._nameId !== 0) {
            Gio.bus_unown_name(this._nameId);
            this._nameId = 0;
        }
        if (this._exported !== null) {
            this._exported.unexport();
            this._exported = null;
        }
        this._verdicts.clear();
        this._connection = null;
    }

    // Every method waits for the caller's verdict, then answers with a variant or nothing.
    _methods() {
        const {GLib} = this._deps;
        const admitted = (handler, outSignature) => (params, invocation) => {
            this._admit(invocation, () => {
                const result = handler(...params);
                return outSignature === null ? null : new GLib.Variant(outSignature, result);
            });
        };
        return {
            WatchAreaAsync: admitted((x, y, width, height) => this._watchArea(x, y, width, height),
                '(biib)'),
            PointerAsync: admitted(() => this._pointer(), '(iib)'),
            WindowsAsync: admitted(() => [this._windows()], '(a(tssubb))'),
            CloseWindowsAsync: admitted(pid => [this._closeWindows(pid)], '(u)'),
            SetClockAsideAsync: admitted(aside => this._setClockAside(aside), null),
        };
    }

    _admit(invocation, answer) {
        const sender = invocation.get_sender();
        this._verdictFor(sender, admitted => {
            // The extension may have been turned off while the bus daemon was asked.
            if (this._exported === null) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed',
                    'The extension was turned off');
                return;
            }
            if (!admitted) {
                invocation.return_dbus_error(FENLO_ACCESS_DENIED,
                    'Only Fenlo itself may use org.fenlo.Shell');
                return;
            }
            let reply;
            try {
                this._takeClient(sender);
                reply = answer();
            } catch (e) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', String(e));
                return;
            }
            invocation.return_value(reply);
        });
    }

    // Calls back with whether the sender's process runs the configured executable. Unique names
    // are never given out twice, so a verdict holds for the name's whole life.
    _verdictFor(sender, callback) {
        const {GLib, Gio} = this._deps;
        if (typeof sender !== 'string' || sender === '' || this._executable === '') {
            callback(false);
            return;
        }
        const known = this._verdicts.get(sender);
        if (known === true || known === false) {
            callback(known);
            return;
        }
        if (Array.isArray(known)) {
            known.push(callback);
            return;
        }
        const waiting = [callback];
        this._verdicts.set(sender, waiting);
        this._connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
            new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let verdict = false;
                try {
                    const [pid] = connection.call_finish(result).deepUnpack();
                    verdict = pid > 0 && this._runsExecutable(pid);
                } catch (e) {
                    verdict = false;
                }
                // Turned off (and maybe on again) meanwhile: the waiters are answered, but the
                // verdict is not kept.
                if (this._verdicts.get(sender) === waiting) {
                    this._verdicts.set(sender, verdict);
                    this._trimVerdicts();
                }
                for (const waiter of waiting)
                    waiter(verdict);
            });
    }

    _runsExecutable(pid) {
        const {GLib} = this._deps;
        try {
            // A replaced executable reads as "PATH (deleted)": not the program configured.
            return GLib.file_read_link(`/proc/${pid}/exe`) === this._executable;
        } catch (e) {
            return false;
        }
    }

    _trimVerdicts() {
        for (const [name, verdict] of this._verdicts) {
            if (this._verdicts.size <= FENLO_VERDICT_CACHE_LIMIT)
                break;
            if (name !== this._client && !Array.isArray(verdict))
                this._verdicts.delete(name);
        }
    }

    // The signals go to the last caller let in; what it asked for ends when it leaves the bus.
    _takeClient(sender) {
        const {Gio} = this._deps;
        if (sender === this._client)
            return;
        this._dropClient();
        this._client = sender;
        this._clientWatchId = Gio.bus_watch_name_on_connection(this._connection, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => {
                if (this._client === sender)
                    this._dropClient();
            });
    }

    _dropClient() {
        const {Gio} = this._deps;
        if (this._clientWatchId !== 0) {
            Gio.bus_unwatch_name(this._clientWatchId);
            this._clientWatchId = 0;
        }
        if (this._client !== null)
            this._verdicts.delete(this._client);
        this._client = null;
        this._stopWatchingArea();
        this._stopTrackingWindows();
        this._setClockAside(false);
    }

    _emit(name, parameters) {
        if (this._client === null || this._connection === null)
            return;
        try {
            this._connection.emit_signal(this._client, FENLO_OBJECT_PATH, FENLO_INTERFACE, name,
                parameters);
        } catch (e) {
            // The client went away in between; its watch cleans up.
        }
    }

    // --- The pointer and the watched rectangle.

    _pointerNow() {
        const {Clutter, global} = this._deps;
        const [x, y, mods] = global.get_pointer();
        return [x, y, (mods & Clutter.ModifierType.BUTTON1_MASK) !== 0];
    }

    _pointer() {
        return this._pointerNow();
    }

    _watchArea(x, y, width, height) {
        const [px, py, primaryDown] = this._pointerNow();
        if (width <= 0 || height <= 0) {
            this._stopWatchingArea();
            return [false, px, py, primaryDown];
        }
        this._area = {x, y, width, height};
        this._inside = fenloAreaHolds(this._area, px, py);
        if (this._cursorId === 0) {
            this._cursorTracker = this._getCursorTracker();
            this._cursorId = this._cursorTracker.connect('position-invalidated',
                () => this._pointerMoved());
        }
        return [this._inside, px, py, primaryDown];
    }

    _getCursorTracker() {
        const {Meta, global} = this._deps;
        // GNOME 45 moved the tracker from the display to the backend.
        if (global.backend && typeof global.backend.get_cursor_tracker === 'function')
            return global.backend.get_cursor_tracker();
        return Meta.CursorTracker.get_for_display(global.display);
    }

    _pointerMoved() {
        if (this._area === null)
            return;
        const [x, y, primaryDown] = this._pointerNow();
        const inside = fenloAreaHolds(this._area, x, y);
        if (inside === this._inside)
            return;
        this._inside = inside;
        this._emit('AreaCrossed', new this._deps.GLib.Variant('(biib)', [inside, x, y, primaryDown]));
    }

    _stopWatchingArea() {
        if (this._cursorId !== 0) {
            this._cursorTracker.disconnect(this._cursorId);
            this._cursorId = 0;
            this._cursorTracker = null;
        }
        this._area = null;
        this._inside = false;
    }

    // --- Windows.

    _isListed(window) {
        const {Meta} = this._deps;
        return window.get_window_type() === Meta.WindowType.NORMAL && !window.is_skip_taskbar();
    }

    _normalWindows() {
        const {global} = this._deps;
        const all = global.display.list_all_windows().filter(w => this._isListed(w));
        return global.display.sort_windows_by_stacking(all);
    }

    _appId(window) {
        const {Shell} = this._deps;
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        if (app !== null && !app.is_window_backed()) {
            const id = app.get_id() ?? '';
            return id.endsWith('.desktop') ? id.slice(0, -'.desktop'.length) : id;
        }
        return window.get_gtk_application_id() || window.get_wm_class() || '';
    }

    _windows() {
        this._startTrackingWindows();
        return this._normalWindows().map(window => {
            const pid = window.get_pid();
            return [window.get_id(), this._appId(window), window.get_title() ?? '',
                Number.isInteger(pid) && pid > 0 ? pid : 0, window.is_fullscreen(),
                window.has_focus()];
        });
    }

    _closeWindows(pid) {
        const {global} = this._deps;
        if (pid === 0)
            return 0;
        const timestamp = global.get_current_time();
        let asked = 0;
        for (const window of this._normalWindows()) {
            if (window.get_pid() !== pid)
                continue;
            window.delete(timestamp);
            asked++;
        }
        return asked;
    }

    // Signals only for changes: the display's for windows coming and the focus moving, each
    // window's own for its title, state and going.
    _startTrackingWindows() {
        const {Shell, global} = this._deps;
        if (this._windowSignals !== null)
            return;
        this._windowSignals = new Map();
        const display = global.display;
        this._displaySignals = [
            display.connect('window-created', (_display, window) => {
                this._trackWindow(window);
                if (this._isListed(window))
                    this._windowsChanged();
            }),
            display.connect('notify::focus-window', () => this._windowsChanged()),
        ];
        this._trackerSignal = Shell.WindowTracker.get_default().connect('tracked-windows-changed',
            () => this._windowsChanged());
        for (const window of display.list_all_windows())
            this._trackWindow(window);
    }

    _trackWindow(window) {
        if (this._windowSignals.has(window))
            return;
        const changed = () => {
            if (this._isListed(window))
                this._windowsChanged();
        };
        this._windowSignals.set(window, [
            window.connect('notify::title', changed),
            window.connect('notify::fullscreen', changed),
            // A window that stops or starts being listed changes the list either way.
            window.connect('notify::skip-taskbar', () => this._windowsChanged()),
            window.connect('notify::window-type', () => this._windowsChanged()),
            window.connect('unmanaged', () => {
                this._untrackWindow(window);
                if (this._isListed(window))
                    this._windowsChanged();
            }),
        ]);
    }

    _untrackWindow(window) {
        const ids = this._windowSignals.get(window);
        if (ids === undefined)
            return;
        for (const id of ids)
            window.disconnect(id);
        this._windowSignals.delete(window);
    }

    _stopTrackingWindows() {
        const {GLib, Shell, global} = this._deps;
        if (this._changedIdleId !== 0) {
            GLib.source_remove(this._changedIdleId);
            this._changedIdleId = 0;
        }
        if (this._windowSignals === null)
            return;
        for (const window of [...this._windowSignals.keys()])
            this._untrackWindow(window);
        this._windowSignals = null;
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        this._displaySignals = [];
        Shell.WindowTracker.get_default().disconnect(this._trackerSignal);
        this._trackerSignal = 0;
    }

    // A burst of changes (a window opening sets its title, type and focus one after another)
    // becomes one signal once the main loop has nothing else to do.
    _windowsChanged() {
        const {GLib} = this._deps;
        if (this._changedIdleId !== 0)
            return;
        this._changedIdleId = GLib.idle_add(GLib.PRIORITY_DEFAULT_IDLE, () => {
            this._changedIdleId = 0;
            this._emit('WindowsChanged', null);
            return GLib.SOURCE_REMOVE;
        });
    }

    // --- The clock.

    _setClockAside(aside) {
        const {Main} = this._deps;
        if (aside) {
            if (this._clock === null) {
                const container = Main.panel.statusArea.dateMenu?.container;
                const parent = container?.get_parent();
                if (!parent)
                    return;
                this._clock = {container, parent, index: parent.get_children().indexOf(container)};
                // A change of session mode (the lock screen and back) lays the panel out again.
                this._sessionModeId = Main.sessionMode.connect('updated', () => this._moveClockAside());
            }
            this._moveClockAside();
            return;
        }
        if (this._clock === null)
            return;
        Main.sessionMode.disconnect(this._sessionModeId);
        this._sessionModeId = 0;
        const {container, parent, index} = this._clock;
        this._clock = null;
        container.get_parent()?.remove_child(container);
        parent.insert_child_at_index(container, Math.max(0, Math.min(index, parent.get_n_children())));
    }

    _moveClockAside() {
        const {Main} = this._deps;
        const {container} = this._clock;
        const rightBox = Main.panel._rightBox;
        if (container.get_parent() === rightBox && rightBox.get_child_at_index(0) === container)
            return;
        container.get_parent()?.remove_child(container);
        rightBox.insert_child_at_index(container, 0);
    }
};

export {FenloShell, FENLO_INTERFACE_XML};
