// SPDX-License-Identifier: GPL-3.0-or-later
// What Fenlo's end-to-end tests need from inside a headless GNOME Shell: a pointer of their own,
// moved and pressed as a hand would, a picture of the whole stage (the shell's screenshot
// service answers only the shell's own tools), the notifications the message tray took, and the
// windows. Exported on the session bus as org.fenlo.ShellTest at /org/fenlo/ShellTest.
// It is installed only into a test's private home and never shipped.
/* exported init */

const {Clutter, Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;
const MessageTray = imports.ui.messageTray;

const INTERFACE = `
<node>
  <interface name="org.fenlo.ShellTest">
    <!-- Moves the pointer to a point of the stage, in logical pixels, and answers once the
         shell sees it there, or where it stopped (a point off the stage ends at its edge). -->
    <method name="MovePointer">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="pointerX" type="i" direction="out"/>
      <arg name="pointerY" type="i" direction="out"/>
    </method>
    <!-- Presses or releases a pointer button: 1 is the primary one, 3 the secondary. -->
    <method name="Button">
      <arg name="button" type="u" direction="in"/>
      <arg name="pressed" type="b" direction="in"/>
    </method>
    <!-- Where the pointer is and which buttons and modifiers are held (Clutter's mask). -->
    <method name="Pointer">
      <arg name="pointerX" type="i" direction="out"/>
      <arg name="pointerY" type="i" direction="out"/>
      <arg name="mask" type="u" direction="out"/>
    </method>
    <!-- The whole stage as a PNG at an absolute path, without the cursor. -->
    <method name="Screenshot">
      <arg name="path" type="s" direction="in"/>
    </method>
    <!-- Every notification the message tray took since the start or the last clear, oldest
         first: its title and body. -->
    <method name="Notifications">
      <arg name="notifications" type="a(ss)" direction="out"/>
    </method>
    <method name="ClearNotifications"/>
    <!-- Whether the shell has finished starting, the notices it gives a session of its own
         at start have been taken away, and no banner shows. -->
    <method name="Settled">
      <arg name="settled" type="b" direction="out"/>
    </method>
    <!-- Every window, bottom to top: title, application id (Wayland) or class (X11), its
         type as Meta names it in lower case ("normal", "dialog", "override-other"), whether it
         is maximised both ways, and its frame in logical pixels. -->
    <method name="Windows">
      <arg name="windows" type="a(sssb(iiii))" direction="out"/>
    </method>
  </interface>
</node>`;

const BUS_NAME = 'org.fenlo.ShellTest';
const OBJECT_PATH = '/org/fenlo/ShellTest';
// How long a move may take to reach the shell through the input thread.
const MOVE_TIMEOUT_MS = 2000;

class TestHooks {
    constructor() {
        this._notifications = [];
        this._sourceSignals = new Map();
        this._pointer = null;
        this._keyboard = null;
        this._exported = null;
        this._nameId = 0;
        this._trayId = 0;
        this._startupId = 0;
        this._overviewWasOn = null;
        this._cleared = false;
    }

    enable() {
        // The shell opens in the overview; tests start from the plain desktop, as a session
        // that has been in use does.
        if (Main.layoutManager._startingUp) {
            this._overviewWasOn = Main.sessionMode.hasOverview;
            Main.sessionMode.hasOverview = false;
            this._startupId = Main.layoutManager.connect('startup-complete', () => {
                Main.sessionMode.hasOverview = this._overviewWasOn;
                this._overviewWasOn = null;
                Main.layoutManager.disconnect(this._startupId);
                this._startupId = 0;
                // At start a session as root is told so, in a banner over the top middle where
                // Fenlo's panel is: the shell's other handlers of this signal run first.
                GLib.idle_add(GLib.PRIORITY_LOW, () => {
                    Main.messageTray.getSources().forEach(source => source.destroy());
                    this._notifications = [];
                    this._cleared = true;
                    return GLib.SOURCE_REMOVE;
                });
            });
        } else {
            this._cleared = true;
        }

        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        // A headless seat has no keyboard, and without one no window takes the focus, nor may
        // set the clipboard.
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);

        this._trayId = Main.messageTray.connect('source-added',
            (_tray, source) => this._watchSource(source));
        Main.messageTray.getSources().forEach(source => this._watchSource(source));

        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        this._exported?.unexport();
        this._exported = null;
        if (this._trayId)
            Main.messageTray.disconnect(this._trayId);
        this._trayId = 0;
        for (const [source, id] of this._sourceSignals)
            source.disconnect(id);
        this._sourceSignals.clear();
        this._pointer = null;
        this._keyboard = null;
        if (this._startupId) {
            Main.layoutManager.disconnect(this._startupId);
            Main.sessionMode.hasOverview = this._overviewWasOn;
        }
        this._startupId = 0;
    }

    _watchSource(source) {
        if (this._sourceSignals.has(source))
            return;
        const id = source.connect('notification-added', (_source, notification) => {
            this._notifications.push([String(notification.title ?? ''),
                String(notification.bannerBodyText ?? '')]);
        });
        this._sourceSignals.set(source, id);
        source.connect('destroy', () => this._sourceSignals.delete(source));
    }

    MovePointerAsync([x, y], invocation) {
        // The pointer stops at the stage's edge: wait for it there.
        x = Math.max(0, Math.min(x, global.stage.width - 1));
        y = Math.max(0, Math.min(y, global.stage.height - 1));
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
        const deadline = GLib.get_monotonic_time() + MOVE_TIMEOUT_MS * 1000;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 5, () => {
            const [px, py] = global.get_pointer();
            const there = px === Math.round(x) && py === Math.round(y);
            if (!there && GLib.get_monotonic_time() < deadline)
                return GLib.SOURCE_CONTINUE;
            invocation.return_value(new GLib.Variant('(ii)', [px, py]));
            return GLib.SOURCE_REMOVE;
        });
    }

    ButtonAsync([button, pressed], invocation) {
        this._pointer.notify_button(GLib.get_monotonic_time(), button,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
        // The press goes through the input thread: answer once the shell has seen it.
        const mask = Clutter.ModifierType[`BUTTON${button}_MASK`] ?? 0;
        const deadline = GLib.get_monotonic_time() + MOVE_TIMEOUT_MS * 1000;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 5, () => {
            const [, , mods] = global.get_pointer();
            const held = (mods & mask) !== 0;
            if (mask && held !== pressed && GLib.get_monotonic_time() < deadline)
                return GLib.SOURCE_CONTINUE;
            invocation.return_value(null);
            return GLib.SOURCE_REMOVE;
        });
    }

    Pointer() {
        const [x, y, mods] = global.get_pointer();
        return [x, y, mods];
    }

    ScreenshotAsync([path], invocation) {
        let stream;
        try {
            stream = Gio.File.new_for_path(path).replace(null, false,
                Gio.FileCreateFlags.REPLACE_DESTINATION, null);
        } catch (e) {
            invocation.return_dbus_error('org.fenlo.ShellTest.Error.Failed', e.message);
            return;
        }
        const shooter = new Shell.Screenshot();
        shooter.screenshot(false, stream, (_shooter, result) => {
            try {
                shooter.screenshot_finish(result);
                stream.close(null);
                invocation.return_value(null);
            } catch (e) {
                invocation.return_dbus_error('org.fenlo.ShellTest.Error.Failed', e.message);
            }
        });
    }

    Notifications() {
        // A lone out argument goes unwrapped.
        return this._notifications;
    }

    ClearNotifications() {
        this._notifications = [];
    }

    Settled() {
        return this._cleared && !Main.layoutManager._startingUp &&
            Main.messageTray._notificationState === MessageTray.State.HIDDEN;
    }

    Windows() {
        const typeNames = new Map(Object.entries(Meta.WindowType)
            .map(([name, value]) => [value, name.toLowerCase().replace(/_/g, '-')]));
        return global.get_window_actors().map(actor => {
            const window = actor.meta_window;
            const frame = window.get_frame_rect();
            return [window.get_title() ?? '', window.get_wm_class() ?? '',
                typeNames.get(window.get_window_type()) ?? '',
                window.get_maximized() === Meta.MaximizeFlags.BOTH,
                [frame.x, frame.y, frame.width, frame.height]];
        });
    }
}

function init() {
    return new TestHooks();
}
