#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A GTK window that starts a drag of the files named on its command line when it is pressed and
# moved, as a file manager on a Wayland desktop would: GtkDragSource.py FILE...
# It offers them as text/uri-list, prints "ready" once its window is on screen, "started" when a
# drag begins, "dropped" and "finished" when a target takes it, or "cancelled REASON".
import sys

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def activate(app):
    uris = "".join(Gio.File.new_for_path(path).get_uri() + "\r\n" for path in sys.argv[1:])
    content = Gdk.ContentProvider.new_for_bytes("text/uri-list",
                                                GLib.Bytes.new(uris.encode()))

    window = Gtk.ApplicationWindow(application=app, title="Drag source")
    # An orange that tells the window apart from the desktop in screenshots.
    style = Gtk.CssProvider()
    style.load_from_data(b"box { background: #e09030; }")
    Gtk.StyleContext.add_provider_for_display(window.get_display(), style,
                                              Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    area = Gtk.Box(hexpand=True, vexpand=True)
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
    window.set_child(area)

    def drawn(*_):
        GLib.timeout_add(200, lambda: say("ready"))

    window.connect("map", drawn)
    window.present()


app = Gtk.Application(application_id="org.fenlo.tests.DragSource",
                      flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect("activate", activate)
sys.exit(app.run([sys.argv[0]]))
