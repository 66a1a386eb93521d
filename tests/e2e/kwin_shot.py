"""The screen as KWin shows it, or one window of it, over its ScreenShot2 D-Bus interface.

  kwin_shot.py workspace         the whole workspace
  kwin_shot.py window UUID       one window (KWin's internal id) with its alpha, no frame

Writes a PAM picture (RGBA, 8 bits) to standard output. KWin writes the picture into a pipe
as raw 32-bit pixels, their size in its reply.
"""
import os
import sys

from gi.repository import Gio, GLib

PREMULTIPLIED_ARGB32 = 6  # QImage::Format_ARGB32_Premultiplied
ARGB32 = 5
RGB32 = 4


def capture(method, args, signature):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    # KWin writes the picture from a thread of its own once it has answered; the pipe is read
    # after the reply, to its end.
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", method,
        GLib.Variant(signature, args + (index,)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 20000, fds, None)
    del fds  # our copy of the write end: the pipe ends when KWin closes its own
    info = reply.unpack()[0]
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    return info, data


def main():
    if sys.argv[1:2] == ["workspace"]:
        info, data = capture("CaptureWorkspace", ({},), "(a{sv}h)")
    elif len(sys.argv) == 3 and sys.argv[1] == "window":
        options = {"include-decoration": GLib.Variant("b", False),
                   "include-cursor": GLib.Variant("b", False)}
        info, data = capture("CaptureWindow", (sys.argv[2], options), "(sa{sv}h)")
    else:
        sys.exit("usage: kwin_shot.py workspace | window UUID")
    width, height, stride = info["width"], info["height"], info["stride"]
    if info["format"] not in (PREMULTIPLIED_ARGB32, ARGB32, RGB32):
        sys.exit(f"kwin_shot.py: a picture in format {info['format']}")
    if len(data) < stride * height:
        sys.exit(f"kwin_shot.py: {len(data)} bytes for {width}x{height}, stride {stride}")
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    # Little-endian ARGB32 is B, G, R, A in memory.
    rgba = bytearray(len(rows))
    rgba[0::4] = rows[2::4]
    rgba[1::4] = rows[1::4]
    rgba[2::4] = rows[0::4]
    rgba[3::4] = rows[3::4] if info["format"] != RGB32 else b"\xff" * (width * height)
    out = sys.stdout.buffer
    out.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\n"
              "TUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
    out.write(rgba)


main()
