#!/usr/bin/env python3
"""Types keys on a headless GNOME Shell, as a user at its keyboard would.

desktop_keys.py KEYSYM...
    Presses and releases each X keysym (hexadecimal: 0xff09 is Tab, 0xff0d
    Return) in turn, through a session of mutter's remote desktop interface
    (org.gnome.Mutter.RemoteDesktop), which lives as long as this
    program's connection to the bus.
"""
import sys
import time

import dbus

NAME = "org.gnome.Mutter.RemoteDesktop"


def main():
    bus = dbus.SessionBus()
    desktop = bus.get_object(NAME, "/org/gnome/Mutter/RemoteDesktop")
    path = desktop.CreateSession(dbus_interface=NAME)
    session = dbus.Interface(bus.get_object(NAME, path), NAME + ".Session")
    session.Start()
    for keysym in sys.argv[1:]:
        for pressed in (True, False):
            session.NotifyKeyboardKeysym(dbus.UInt32(int(keysym, 16)), pressed)
        # The dialog moves its focus on the key's release.
        time.sleep(0.2)
    session.Stop()


if __name__ == "__main__":
    main()
