#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A GTK 4 window for the GNOME tests, as an ordinary Wayland application there would be:
#   GtkClient.py [--title T] [--app-id ID] [--maximized] [--size WxH] [--colour #RRGGBB]
#                [--copy TEXT] [--drag FILE]... [--busy]
# The window is filled with one colour, so that a screenshot tells it apart. With --drag, a
# press on it and a move start a drag of the files, offered as text/uri-list. With --copy, the
# text goes to the clipboard once the window has the focus. With --busy, a thread keeps a core
# busy, so that the process heads a list of processes by CPU.
# It prints "ready" once its window is drawn (maximised, when asked), "copied" when the
# clipboard holds its text, "started" when a drag begins, "dropped" and "finished" when a target
# takes it, or "cancelled REASON". It reads commands on its input, one a line: "copy TEXT"
# puts TEXT on the clipboard, "fullscreen" and "unfullscreen" ask the shell to put the window
# into and out of full screen (it says "fullscreen" or "unfullscreen" once it is), "quit" ends
# it, as does the end of its input.
import argparse
import sys
import threading

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


parser = argparse.ArgumentParser()
parser.add_argument("--title", default="Fenlo test window")
parser.add_argument("--app-id", default="org.fenlo.tests.GtkClient")
parser.add_argument("--maximized", action="store_true")
parser.add_argument("--size", help="the window's size when not maximised, WIDTHxHEIGHT")
parser.add_argument("--colour", default="#e09030")
parser.add_argument("--copy")
parser.add_argument("--drag", action="append", default=[])
parser.add_argument("--busy", action="store_true")
options = parser.parse_args()


def spin():
    while True:
        sum(range(10000))


if options.busy:
    threading.Thread(target=spin, daemon=True).start()


class Client:
    def __init__(self, app):
        self.app = app
        self.window = Gtk.ApplicationWindow(application=app, title=options.title)
        self.ready = False
        self.pending_copy = options.copy
        style = Gtk.CssProvider()
        style.load_from_data(("window, box { background: %s; }" % options.colour).encode())
        Gtk.StyleContext.add_provider_for_display(self.window.get_display(), style,
                                                  Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
        area = Gtk.Box(hexpand=True, vexpand=True)
        if options.drag:
            self.add_drag_source(area)
        self.window.set_child(area)
        if options.size:
            width, height = (int(n) for n in options.size.split("x"))
            self.window.set_default_size(width, height)
        self.window.connect("notify::is-active", lambda *_: self.copy_when_focused())
        self.window.connect("notify::maximized", lambda *_: self.check_ready())
        self.window.connect("notify::fullscreened", lambda *_: say(
            "fullscreen" if self.window.is_fullscreen() else "unfullscreen"))
        self.window.connect("map", lambda *_: self.check_ready())
        if options.maximized:
            self.window.maximize()
        self.window.present()
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                          self.command)

    def add_drag_source(self, area):
        uris = "".join(Gio.File.new_for_path(path).get_uri() + "\r\n" for path in options.drag)
        content = Gdk.ContentProvider.new_for_bytes("text/uri-list",
                                                    GLib.Bytes.new(uris.encode()))
        source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
        source.connect("prepare", lambda *_: content)

        def began(_source, drag):
            say("started")
            drag.connect("drop-performed", lambda *_: say("dropped"))
            drag.connect("dnd-finished", lambda *_: say("finished"))

        def cancelled(_source, _drag, reason):
            say("cancelled %s" % reason.value_nick)
            return False

        source.connect("drag-begin", began)
        source.connect("drag-cancel", cancelled)
        area.add_controller(source)

    def check_ready(self):
        if self.ready or not self.window.get_mapped():
            return
        if options.maximized and not self.window.is_maximized():
            return
        self.ready = True
        # The first frame at the final size is drawn on the next cycle or two.
        GLib.timeout_add(200, lambda: say("ready"))

    def copy_when_focused(self):
        # The compositor takes a selection only from the client that has the keyboard.
        if self.pending_copy is None or not self.window.is_active():
            return
        text, self.pending_copy = self.pending_copy, None
        clipboard = self.window.get_display().get_clipboard()
        clipboard.set(text)
        GLib.timeout_add(100, lambda: say("copied"))

    def command(self, channel, condition):
        if condition & GLib.IO_IN:
            status, line, _length, _end = channel.read_line()
            if status == GLib.IOStatus.NORMAL and line is not None:
                line = line.rstrip("\n")
                if line.startswith("copy "):
                    self.pending_copy = line[len("copy "):]
                    self.copy_when_focused()
                elif line == "fullscreen":
                    self.window.fullscreen()
                elif line == "unfullscreen":
                    self.window.unfullscreen()
                elif line == "quit":
                    self.app.quit()
                return True
        self.app.quit()
        return False


app = Gtk.Application(application_id=options.app_id, flags=Gio.ApplicationFlags.NON_UNIQUE)
clients = []
app.connect("activate", lambda app: clients.append(Client(app)))
sys.exit(app.run([sys.argv[0]]))
