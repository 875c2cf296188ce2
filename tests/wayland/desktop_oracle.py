#!/usr/bin/env python3
"""The compositor's own picture of the whole desktop, as a binary PPM.

desktop_oracle.py gnome OUT.ppm
    gnome-shell's org.gnome.Shell.Screenshot, asked under the name
    org.gnome.Screenshot, one of the few the shell answers.
desktop_oracle.py kde OUT.ppm
    KWin's org.kde.KWin.ScreenShot2 CaptureWorkspace, which sends raw
    pixels down a pipe (KWin started with its permission check off, since
    it answers only programs whose desktop file names the interface).
Each shows the pointer as the desktop's portal does: GNOME's not, KDE's
(xdg-desktop-portal-kde asks KWin for it). The picture is written once two of them, 0.2 s
apart, agree: the screen has stopped changing (up to 10 s; exit code 1 if
it never did).
"""
import os
import sys
import tempfile
import threading
import time

import dbus

# QImage formats of 32 bits a pixel, stored blue, green, red, alpha.
QIMAGE_32_BIT = (4, 5, 6)


def ppm(width, height, rows):
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def gnome():
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    bus = dbus.SessionBus()
    bus.request_name("org.gnome.Screenshot")
    shell = bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "shell.png")
        done, _ = shell.Screenshot(False, False, png, dbus_interface="org.gnome.Shell.Screenshot")
        if not done:
            sys.exit("desktop_oracle: gnome-shell took no screenshot")
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(png)
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    channels, data = pixbuf.get_n_channels(), pixbuf.get_pixels()
    rows = []
    for y in range(height):
        line = data[y * stride:y * stride + width * channels]
        rows.append(line if channels == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return ppm(width, height, rows)


def kde():
    bus = dbus.SessionBus()
    kwin = bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
    read_end, write_end = os.pipe()
    chunks = []
    reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: os.read(read_end, 1 << 16), b"")))
    reader.start()
    options = dbus.Dictionary({"include-cursor": True, "native-resolution": True}, signature="sv")
    results = kwin.CaptureWorkspace(options, dbus.types.UnixFd(write_end),
                                    dbus_interface="org.kde.KWin.ScreenShot2")
    os.close(write_end)
    reader.join()
    os.close(read_end)
    width, height = int(results["width"]), int(results["height"])
    stride, image_format = int(results["stride"]), int(results["format"])
    if results.get("type", "raw") != "raw" or image_format not in QIMAGE_32_BIT:
        sys.exit("desktop_oracle: KWin sent an image of format %d" % image_format)
    data = b"".join(chunks)
    rows = []
    for y in range(height):
        line = data[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return ppm(width, height, rows)


def main():
    take = {"gnome": gnome, "kde": kde}[sys.argv[1]]
    last = take()
    for _ in range(50):
        time.sleep(0.2)
        picture = take()
        if picture == last:
            with open(sys.argv[2], "wb") as out:
                out.write(picture)
            return 0
        last = picture
    print("desktop_oracle: the screen did not stop changing", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
