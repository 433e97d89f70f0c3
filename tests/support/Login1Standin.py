#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Just enough of systemd-logind on a private system bus for a headless GNOME Shell to start: the
# manager and the caller's user answer their properties, and suspending is not offered. Prints
# "ready" once it owns org.freedesktop.login1.
import sys

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="CanSuspend"><arg name="answer" type="s" direction="out"/></method>
    <method name="CanHibernate"><arg name="answer" type="s" direction="out"/></method>
    <method name="CanPowerOff"><arg name="answer" type="s" direction="out"/></method>
    <method name="CanReboot"><arg name="answer" type="s" direction="out"/></method>
    <method name="ListSessions"><arg name="sessions" type="a(susso)" direction="out"/></method>
    <property name="IdleHint" type="b" access="read"/>
    <property name="PreparingForSleep" type="b" access="read"/>
    <property name="PreparingForShutdown" type="b" access="read"/>
  </interface>
  <interface name="org.freedesktop.login1.User">
    <property name="Name" type="s" access="read"/>
    <property name="State" type="s" access="read"/>
    <property name="Sessions" type="a(so)" access="read"/>
    <property name="Display" type="(so)" access="read"/>
  </interface>
</node>
"""

PROPERTIES = {
    "org.freedesktop.login1.Manager": {
        "IdleHint": GLib.Variant("b", False),
        "PreparingForSleep": GLib.Variant("b", False),
        "PreparingForShutdown": GLib.Variant("b", False),
    },
    "org.freedesktop.login1.User": {
        "Name": GLib.Variant("s", "root"),
        "State": GLib.Variant("s", "active"),
        "Sessions": GLib.Variant("a(so)", []),
        "Display": GLib.Variant("(so)", ("", "/")),
    },
}


def call(_connection, _sender, _path, _interface, method, _parameters, invocation):
    if method == "ListSessions":
        invocation.return_value(GLib.Variant("(a(susso))", ([],)))
    else:
        invocation.return_value(GLib.Variant("(s)", ("no",)))


def get(_connection, _sender, _path, interface, name):
    return PROPERTIES.get(interface, {}).get(name)


def register(connection):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    connection.register_object("/org/freedesktop/login1", info.interfaces[0], call, get, None)
    connection.register_object("/org/freedesktop/login1/user/self", info.interfaces[1], call,
                               get, None)


def owned(_connection, _name):
    print("ready", flush=True)


def lost(_connection, _name):
    sys.exit(1)


address = sys.argv[1]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
    Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
register(bus)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE,
                               owned, lost)
GLib.MainLoop().run()
