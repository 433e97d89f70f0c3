#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A stand-in for BlueZ on a bus of the tests' own: org.bluez with an ObjectManager at /, adapters,
# devices (org.bluez.Device1) and their batteries (org.bluez.Battery1), changed by JSON lines on
# standard input, each answered with "ok":
#   {"op": "adapter", "path": "/org/bluez/hci0"}
#   {"op": "device", "path": P, "address": A, "name": N, "icon": I, "connected": false}
#   {"op": "battery", "path": P, "percentage": 80}    (a text instead of a number sends a string)
#   {"op": "set", "path": P, "interface": "org.bluez.Device1", "name": "Connected", "value": true}
#   {"op": "remove", "path": P, "interfaces": ["org.bluez.Battery1"]}
# The bus is the one in DBUS_SYSTEM_BUS_ADDRESS. --bad-reply answers GetManagedObjects with a
# reply of the wrong shape. Prints "ready" once it owns its name.
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER = "org.freedesktop.DBus.ObjectManager"
PROPERTIES = "org.freedesktop.DBus.Properties"


def typed(interface, name, value):
    if interface == "org.bluez.Battery1" and name == "Percentage":
        return dbus.Byte(value) if isinstance(value, int) else dbus.String(value)
    if isinstance(value, bool):
        return dbus.Boolean(value)
    if name == "Adapter":
        return dbus.ObjectPath(value)
    return dbus.String(value)


class Thing(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.interfaces = {}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.interfaces[interface][name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.interfaces.get(interface, {})

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, bus, bad_reply):
        super().__init__(bus, "/")
        self.things = {}
        self.bad_reply = bad_reply

    # The reply's shape is given by its value, so that --bad-reply can send the wrong one.
    @dbus.service.method(MANAGER)
    def GetManagedObjects(self):
        objects = {path: dbus.Dictionary(
                       {i: dbus.Dictionary(p, signature="sv") for i, p in thing.interfaces.items()},
                       signature="sa{sv}")
                   for path, thing in self.things.items()}
        if self.bad_reply:
            return dbus.Dictionary(objects, signature="sa{sa{sv}}")
        return dbus.Dictionary({dbus.ObjectPath(k): v for k, v in objects.items()},
                               signature="oa{sa{sv}}")

    @dbus.service.signal(MANAGER, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(MANAGER, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass

    def add(self, bus, path, interface, properties):
        thing = self.things.get(path)
        if thing is None:
            thing = self.things[path] = Thing(bus, path)
        typed_properties = dbus.Dictionary(
            {k: typed(interface, k, v) for k, v in properties.items()}, signature="sv")
        thing.interfaces[interface] = typed_properties
        self.InterfacesAdded(dbus.ObjectPath(path),
                             dbus.Dictionary({interface: typed_properties}, signature="sa{sv}"))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    root = Root(bus, "--bad-reply" in sys.argv)
    name = dbus.service.BusName("org.bluez", bus)
    loop = GLib.MainLoop()

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        order = json.loads(line)
        op = order["op"]
        path = order.get("path", "")
        if op == "adapter":
            root.add(bus, path, "org.bluez.Adapter1", {"Address": "00:11:22:33:44:55"})
        elif op == "device":
            root.add(bus, path, "org.bluez.Device1", {
                "Address": order["address"], "Alias": order["name"], "Name": order["name"],
                "Icon": order["icon"], "Connected": order.get("connected", False),
                "Adapter": path.rsplit("/", 1)[0]})
        elif op == "battery":
            root.add(bus, path, "org.bluez.Battery1", {"Percentage": order["percentage"]})
        elif op == "set":
            interface = order["interface"]
            value = typed(interface, order["name"], order["value"])
            root.things[path].interfaces[interface][order["name"]] = value
            root.things[path].PropertiesChanged(
                interface, dbus.Dictionary({order["name"]: value}, signature="sv"),
                dbus.Array([], signature="s"))
        elif op == "remove":
            thing = root.things[path]
            for interface in order["interfaces"]:
                thing.interfaces.pop(interface, None)
            root.InterfacesRemoved(dbus.ObjectPath(path), dbus.Array(order["interfaces"], signature="s"))
            if not thing.interfaces:
                thing.remove_from_connection()
                del root.things[path]
        print("ok", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    print("ready", flush=True)
    loop.run()
    del name


main()
