#!/usr/bin/env python3
"""Plays the user at a headless GNOME Shell's keyboard.

desktop_keys.py asked
    Waits (up to 20 s) until the shell shows an access dialog, the one
    xdg-desktop-portal asks it for: a request of the portal's under
    /org/freedesktop/portal/desktop/request on org.gnome.Shell.Portal.
desktop_keys.py type KEYSYM...
    Presses and releases each X keysym (hexadecimal: 0xff09 is Tab, 0xff0d
    Return) in turn, through a session of mutter's remote desktop interface
    (org.gnome.Mutter.RemoteDesktop), which lives as long as this
    program's connection to the bus.
"""
import sys
import time
import xml.etree.ElementTree as ElementTree

import dbus

REMOTE = "org.gnome.Mutter.RemoteDesktop"
REQUESTS = "/org/freedesktop/portal/desktop/request"


def requests(bus, path):
    """The paths below `path` that the shell's portal exports, depth first."""
    try:
        xml = bus.get_object("org.gnome.Shell.Portal", path).Introspect(
            dbus_interface="org.freedesktop.DBus.Introspectable")
    except dbus.DBusException:
        return []
    found = []
    for node in ElementTree.fromstring(xml).findall("node"):
        child = path + "/" + node.get("name")
        found += [child] + requests(bus, child)
    return found


def asked(bus):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if any(path.count("/") == REQUESTS.count("/") + 2 for path in requests(bus, REQUESTS)):
            return 0
        time.sleep(0.05)
    print("desktop_keys: no access dialog came up", file=sys.stderr)
    return 1


def type_keys(bus, keysyms):
    desktop = bus.get_object(REMOTE, "/org/gnome/Mutter/RemoteDesktop")
    path = desktop.CreateSession(dbus_interface=REMOTE)
    session = dbus.Interface(bus.get_object(REMOTE, path), REMOTE + ".Session")
    session.Start()
    for keysym in keysyms:
        for pressed in (True, False):
            session.NotifyKeyboardKeysym(dbus.UInt32(int(keysym, 16)), pressed)
    session.Stop()
    return 0


def main():
    bus = dbus.SessionBus()
    if sys.argv[1] == "asked":
        return asked(bus)
    return type_keys(bus, sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
