#!/usr/bin/env python3
"""A person at a GNOME desktop, for the end-to-end scripts: a pointer and a keyboard through
mutter's remote desktop API, the monitor's pictures through its screen cast (a PipeWire node),
stills through the shell's screenshot API and the windows as the shell places them (through the
test extension gnome.sh installs). mutter ends a remote desktop session when its caller's bus
connection closes, so one process holds it for the whole run: steps come a line at a time on
standard input and each is answered with one line, "done", a value, or "error: ...".

  move X Y | down | up | click | drag DX DY | sleep MS | key [MOD+]NAME
  node            the screen cast's PipeWire node (the whole monitor)
  area X Y W H    a screen cast of that area alone, in a session of its own: its node
  area off        that session ended
  windows         the windows as JSON: title, app id, WM class, x, y, width, height
  shot FILE [X Y W H]
  overview off
  quit            the sessions ended, then the driver (as at the end of its input)
"""
import json
import sys
import time

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION)
BTN_LEFT = 0x110
KEYSYMS = {
    'Escape': 0xFF1B, 'Return': 0xFF0D, 'Tab': 0xFF09, 'Down': 0xFF54, 'Up': 0xFF52,
    'Left': 0xFF51, 'Right': 0xFF53, 'space': 0x20, 'alt': 0xFFE9, 'shift': 0xFFE1,
    'ctrl': 0xFFE3, 'Shift_L': 0xFFE1,
}


def call(name, path, iface, method, args=None, reply=None):
    return BUS.call_sync(name, path, iface, method, args, reply and GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)


def own(name):
    # The shell answers its screenshot API only to the screenshot tool's bus name.
    BUS.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                  'RequestName', GLib.Variant('(su)', (name, 4)), None,
                  Gio.DBusCallFlags.NONE, 5000, None)


class Desktop:
    def __init__(self):
        rd = call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
                  'org.gnome.Mutter.RemoteDesktop', 'CreateSession', None, '(o)')[0]
        self.rd = rd
        session_id = BUS.call_sync(
            'org.gnome.Mutter.RemoteDesktop', rd, 'org.freedesktop.DBus.Properties', 'Get',
            GLib.Variant('(ss)', ('org.gnome.Mutter.RemoteDesktop.Session', 'SessionId')),
            None, Gio.DBusCallFlags.NONE, 5000, None)[0]
        sc = call('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast',
                  'org.gnome.Mutter.ScreenCast', 'CreateSession',
                  GLib.Variant('(a{sv})', ({'remote-desktop-session-id':
                                            GLib.Variant('s', session_id)},)), '(o)')[0]
        # The whole monitor, the pointer left out of its pictures.
        self.stream = call('org.gnome.Mutter.ScreenCast', sc,
                           'org.gnome.Mutter.ScreenCast.Session', 'RecordMonitor',
                           GLib.Variant('(sa{sv})', ('', {'cursor-mode': GLib.Variant('u', 0)})),
                           '(o)')[0]
        self.node = None

        def added(_c, _s, _p, _i, _sig, params):
            self.node = params[0]
        BUS.signal_subscribe('org.gnome.Mutter.ScreenCast', 'org.gnome.Mutter.ScreenCast.Stream',
                             'PipeWireStreamAdded', self.stream, None,
                             Gio.DBusSignalFlags.NONE, added)
        self.session('Start')
        ctx = GLib.MainContext.default()
        end = time.monotonic() + 10
        while self.node is None and time.monotonic() < end:
            ctx.iteration(False) or time.sleep(0.01)
        if self.node is None:
            raise RuntimeError('the screen cast gave no PipeWire node')
        # mutter drops a session's first key: a harmless one first.
        self.keysym(KEYSYMS['Shift_L'], True)
        self.keysym(KEYSYMS['Shift_L'], False)
        self.x = self.y = 0

    def close(self):
        # Ended here, while the shell runs: gnome-shell 43 told to end (TERM) with its sessions
        # still open, or still closing those of a caller and a bus that just went away, was
        # seen to spin in its shutdown and never end.
        closed = []
        sub = BUS.signal_subscribe('org.gnome.Mutter.RemoteDesktop',
                                   'org.gnome.Mutter.RemoteDesktop.Session', 'Closed', self.rd,
                                   None, Gio.DBusSignalFlags.NONE, lambda *_: closed.append(1))
        self.session('Stop')
        ctx = GLib.MainContext.default()
        end = time.monotonic() + 5
        while not closed and time.monotonic() < end:
            ctx.iteration(False) or time.sleep(0.01)
        BUS.signal_unsubscribe(sub)
        if not closed:
            raise RuntimeError('the remote desktop session did not close')

    def session(self, method, args=None):
        call('org.gnome.Mutter.RemoteDesktop', self.rd, 'org.gnome.Mutter.RemoteDesktop.Session',
             method, args)

    def keysym(self, sym, down):
        self.session('NotifyKeyboardKeysym', GLib.Variant('(ub)', (sym, down)))

    def move(self, x, y):
        self.x, self.y = x, y
        self.session('NotifyPointerMotionAbsolute', GLib.Variant('(sdd)', (self.stream, x, y)))

    def button(self, down):
        self.session('NotifyPointerButton', GLib.Variant('(ib)', (BTN_LEFT, down)))

    def key(self, spec):
        names = spec.split('+')
        syms = [KEYSYMS.get(n) or ord(n) for n in names]
        for s in syms:
            self.keysym(s, True)
        for s in reversed(syms):
            self.keysym(s, False)

    def drag(self, dx, dy):
        # As a hand moves: the button held a moment, then the way in steps.
        x0, y0 = self.x, self.y
        self.button(True)
        time.sleep(0.15)
        for i in range(1, 11):
            self.move(x0 + dx * i / 10, y0 + dy * i / 10)
            time.sleep(0.03)
        time.sleep(0.15)
        self.button(False)


class Area:
    """A cast of a small area: mutter copies only its pictures, where a whole monitor's copy
    each refresh (drawn without a GPU here) would slow the very pictures a watch times."""

    def __init__(self, x, y, w, h):
        self.session = call('org.gnome.Mutter.ScreenCast', '/org/gnome/Mutter/ScreenCast',
                            'org.gnome.Mutter.ScreenCast', 'CreateSession',
                            GLib.Variant('(a{sv})', ({},)), '(o)')[0]
        stream = call('org.gnome.Mutter.ScreenCast', self.session,
                      'org.gnome.Mutter.ScreenCast.Session', 'RecordArea',
                      GLib.Variant('(iiiia{sv})', (x, y, w, h,
                                                   {'cursor-mode': GLib.Variant('u', 0)})),
                      '(o)')[0]
        self.node = None

        def added(_c, _s, _p, _i, _sig, params):
            self.node = params[0]
        sub = BUS.signal_subscribe('org.gnome.Mutter.ScreenCast',
                                   'org.gnome.Mutter.ScreenCast.Stream', 'PipeWireStreamAdded',
                                   stream, None, Gio.DBusSignalFlags.NONE, added)
        call('org.gnome.Mutter.ScreenCast', self.session, 'org.gnome.Mutter.ScreenCast.Session',
             'Start')
        ctx = GLib.MainContext.default()
        end = time.monotonic() + 10
        while self.node is None and time.monotonic() < end:
            ctx.iteration(False) or time.sleep(0.01)
        BUS.signal_unsubscribe(sub)
        if self.node is None:
            raise RuntimeError('the area\'s screen cast gave no PipeWire node')

    def stop(self):
        call('org.gnome.Mutter.ScreenCast', self.session, 'org.gnome.Mutter.ScreenCast.Session',
             'Stop')


def windows():
    reply = call('org.gnome.Shell', '/org/vantorel/TestWindows', 'org.vantorel.TestWindows',
                 'List', None, '(s)')
    return reply[0]


def shot(path, area):
    if area:
        x, y, w, h = (int(v) for v in area)
        ok = call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
                  'org.gnome.Shell.Screenshot', 'ScreenshotArea',
                  GLib.Variant('(iiiibs)', (x, y, w, h, False, path)), '(bs)')[0]
    else:
        ok = call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
                  'org.gnome.Shell.Screenshot', 'Screenshot',
                  GLib.Variant('(bbs)', (False, False, path)), '(bs)')[0]
    if not ok:
        raise RuntimeError('the shell took no screenshot')


def wait_for(names, seconds):
    # The shell's Wayland socket comes before its D-Bus services.
    end = time.monotonic() + seconds
    for name in names:
        while not call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                       'NameHasOwner', GLib.Variant('(s)', (name,)), '(b)')[0]:
            if time.monotonic() > end:
                raise RuntimeError(f'no {name} on the bus')
            time.sleep(0.1)


def main():
    try:
        wait_for(['org.gnome.Mutter.RemoteDesktop', 'org.gnome.Mutter.ScreenCast',
                  'org.gnome.Shell.Screenshot'], 30)
        own('org.gnome.Screenshot')
        desktop = Desktop()
    except (GLib.Error, RuntimeError) as e:
        print('error: ' + str(e).replace('\n', ' '), flush=True)
        return
    print('ready', flush=True)
    area = None
    for line in sys.stdin:
        words = line.split()
        answer = 'done'
        if words == ['quit']:
            break
        try:
            i = 0
            while i < len(words):
                w = words[i]
                if w == 'move':
                    desktop.move(float(words[i + 1]), float(words[i + 2]))
                    i += 2
                elif w == 'down':
                    desktop.button(True)
                elif w == 'up':
                    desktop.button(False)
                elif w == 'click':
                    desktop.button(True)
                    time.sleep(0.05)
                    desktop.button(False)
                elif w == 'drag':
                    desktop.drag(float(words[i + 1]), float(words[i + 2]))
                    i += 2
                elif w == 'sleep':
                    time.sleep(int(words[i + 1]) / 1000)
                    i += 1
                elif w == 'key':
                    desktop.key(words[i + 1])
                    i += 1
                elif w == 'node':
                    answer = str(desktop.node)
                elif w == 'area':
                    if area:
                        area.stop()
                        area = None
                    if words[i + 1] != 'off':
                        area = Area(*(int(v) for v in words[i + 1:i + 5]))
                        answer = str(area.node)
                    i = len(words)
                elif w == 'windows':
                    answer = windows()
                elif w == 'shot':
                    shot(words[i + 1], words[i + 2:i + 6])
                    i = len(words)
                elif w == 'overview' and words[i + 1] == 'off':
                    BUS.call_sync('org.gnome.Shell', '/org/gnome/Shell',
                                  'org.freedesktop.DBus.Properties', 'Set',
                                  GLib.Variant('(ssv)', ('org.gnome.Shell', 'OverviewActive',
                                                         GLib.Variant('b', False))),
                                  None, Gio.DBusCallFlags.NONE, 5000, None)
                    i += 1
                else:
                    raise ValueError(f'unknown step {w}')
                i += 1
        except (GLib.Error, RuntimeError, ValueError, IndexError) as e:
            answer = 'error: ' + str(e).replace('\n', ' ')
        print(answer, flush=True)
    try:
        if area:
            area.stop()
        desktop.close()
        answer = 'done'
    except (GLib.Error, RuntimeError) as e:
        answer = 'error: ' + str(e).replace('\n', ' ')
    try:
        print(answer, flush=True)
    except BrokenPipeError:
        pass


if __name__ == '__main__':
    main()
