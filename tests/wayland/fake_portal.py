#!/usr/bin/env python3
"""Stand-ins on the session bus for the screenshot portal tests.

fake_portal.py screenshot MODE FOLDER
    org.freedesktop.portal.Desktop with the Screenshot interface, answering
    each request by MODE: "picture" (a copy of FOLDER/source.png in
    FOLDER/Pictures, a fresh name each time, with a blank in it), "link" (a
    symbolic link there to FOLDER/source.png), "notpng" (a text file there),
    "refuse" (response 1, no file), "silent" (no answer: the request waits
    until it is closed, and then ends without one), "late" (the first
    request is answered only when it is closed, with a picture all the same,
    as a portal that had it on its way; later ones as "picture"). Each
    request and each Close is logged on stdout.
fake_portal.py access
    org.freedesktop.impl.portal.Access for xdg-desktop-portal, which exports
    its Screenshot interface only beside an Access backend; it denies, and
    logs each question (none is asked of a program outside a sandbox).
"""
import os
import shutil
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DESKTOP = "/org/freedesktop/portal/desktop"


class Screenshot(dbus.service.Object):
    def __init__(self, bus, mode, folder):
        super().__init__(bus, DESKTOP)
        self.bus, self.mode, self.folder, self.count = bus, mode, folder, 0

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent, options, sender):
        self.count += 1
        token = str(options.get("handle_token", "t%d" % self.count))
        handle = "%s/request/%s/%s" % (DESKTOP, sender[1:].replace(".", "_"), token)
        print("screenshot interactive=%s" % bool(options.get("interactive", False)), flush=True)
        if self.mode in ("silent", "late") and (self.mode == "silent" or self.count == 1):
            Request(self, handle, self.count)
        else:
            GLib.idle_add(self.answer, handle, self.count)
        return dbus.ObjectPath(handle)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return dbus.UInt32(2, variant_level=1)

    def answer(self, handle, number):
        code, results = 0, {}
        pictures = os.path.join(self.folder, "Pictures")
        path = os.path.join(pictures, "Screenshot %d.png" % number)
        source = os.path.join(self.folder, "source.png")
        if self.mode in ("picture", "late"):
            shutil.copyfile(source, path)
        elif self.mode == "link":
            os.symlink(source, path)
        elif self.mode == "notpng":
            with open(path, "w") as text:
                text.write("not a picture\n")
        else:
            code = 1
        if code == 0:
            results["uri"] = dbus.String("file://" + path.replace(" ", "%20"), variant_level=1)
        message = dbus.lowlevel.SignalMessage(handle, "org.freedesktop.portal.Request", "Response")
        message.append(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
        self.bus.send_message(message)
        return False


class Request(dbus.service.Object):
    """An unanswered request, at its handle, until it is closed."""

    def __init__(self, screenshot, handle, number):
        super().__init__(screenshot.bus, handle)
        self.screenshot, self.handle, self.number = screenshot, handle, number

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        print("close %d" % self.number, flush=True)
        self.remove_from_connection()
        if self.screenshot.mode == "late":
            GLib.idle_add(self.screenshot.answer, self.handle, self.number)


class Access(dbus.service.Object):
    @dbus.service.method("org.freedesktop.impl.portal.Access", in_signature="osssssa{sv}",
                         out_signature="ua{sv}")
    def AccessDialog(self, handle, app_id, parent, title, subtitle, body, options):
        print("access asked for %r: %s" % (str(app_id), title), flush=True)
        return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if sys.argv[1] == "screenshot":
        name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
        service = Screenshot(bus, sys.argv[2], sys.argv[3])
    else:
        name = dbus.service.BusName("org.freedesktop.impl.portal.desktop.pixnabtest", bus)
        service = Access(bus, DESKTOP)
    GLib.MainLoop().run()
    return name, service


if __name__ == "__main__":
    main()
