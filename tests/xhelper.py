#!/usr/bin/python3
"""xhelper.py COMMAND ...: what the X tests need beyond xdotool, through python3-xlib.

  busy WINDOW RATE SECONDS [KEY COUNT LEAD GAP]
      moves the pointer in circles over WINDOW through XTEST, RATE motions a
      second for SECONDS, from one connection; meanwhile presses KEY COUNT
      times, the first LEAD seconds in, then every GAP seconds
  host [--input-only] WIDTHxHEIGHT [X Y]
      maps a white top-level window of that size at 0,0 (or X,Y) (or an
      InputOnly one, which shows nothing), prints its id, takes
      "resize WIDTHxHEIGHT" lines on stdin, and destroys it at "destroy" (or
      the end of stdin), then prints "destroyed"
  burst WINDOW COUNT LAST PID [FILE]
      sends COUNT key events to the focused window through XTEST, presses and
      releases of T, O and X as fast as the connection takes them, then LAST:
      a key's press and release, or "close" (the window manager's close,
      WM_DELETE_WINDOW); prints how long after LAST the process PID ended (or
      FILE appeared), polling up to 60 s; status 1 if it never did
  focus none|WINDOW
      sets the keyboard focus to no window at all, or to WINDOW
  cursor
      prints "hidden" when the pointer's image is wholly transparent, else "shown"
"""
import math
import os
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xfixes, xtest


def busy(d, window, rate, seconds, key=None, count=0, lead=1.0, gap=0.25):
    w = d.create_resource_object('window', window)
    g = w.get_geometry()
    t = w.translate_coords(d.screen().root, 0, 0)
    ox, oy = -t.x, -t.y
    code = d.keysym_to_keycode(XK.string_to_keysym(key)) if key else 0
    start = time.monotonic()
    n = presses = 0
    while True:
        now = time.monotonic() - start
        if now >= seconds and presses >= count:
            break
        if now < seconds:
            a = n * 0.05
            x = ox + int(g.width / 2 + g.width / 3 * math.cos(a))
            y = oy + int(g.height / 2 + g.height / 3 * math.sin(a))
            xtest.fake_input(d, X.MotionNotify, x=x, y=y)
        if presses < count and now >= lead + presses * gap:
            xtest.fake_input(d, X.KeyPress, code)
            xtest.fake_input(d, X.KeyRelease, code)
            presses += 1
        d.flush()
        n += 1
        pause = start + n / rate - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    d.sync()
    print(f"{n} motions, {presses} presses in {time.monotonic() - start:.1f} s")


def host(d, size, x=0, y=0, input_only=False):
    width, height = (int(v) for v in size.split('x'))
    s = d.screen()
    if input_only:
        w = s.root.create_window(x, y, width, height, 0, 0, X.InputOnly, X.CopyFromParent, override_redirect=True)
    else:
        w = s.root.create_window(x, y, width, height, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                                 background_pixel=s.white_pixel, override_redirect=True)
    w.map()
    d.sync()
    print(f"0x{w.id:x}", flush=True)
    for line in sys.stdin:
        words = line.split()
        if words == ['destroy']:
            break
        if len(words) == 2 and words[0] == 'resize':
            width, height = (int(v) for v in words[1].split('x'))
            w.configure(width=width, height=height)
            d.sync()
    w.destroy()
    d.sync()
    print("destroyed", flush=True)


def burst(d, window, count, last, pid, path=None):
    codes = [d.keysym_to_keycode(XK.string_to_keysym(k)) for k in 'tox']
    for i in range(count):
        xtest.fake_input(d, X.KeyRelease if i % 2 else X.KeyPress, codes[i // 2 % 3])
    if last == 'close':
        w = d.create_resource_object('window', window)
        protocols, delete = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('WM_DELETE_WINDOW')
        w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    else:
        code = d.keysym_to_keycode(XK.string_to_keysym(last))
        xtest.fake_input(d, X.KeyPress, code)
        xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    sent = time.monotonic()

    def acted():
        if path:
            return os.path.exists(path)
        try:
            with open(f'/proc/{pid}/stat') as f:
                return f.read().rsplit(')', 1)[1].split()[0] == 'Z'
        except OSError:
            return True

    while not acted():
        if time.monotonic() - sent > 60:
            print(f"{count} key events, then {last}: nothing after 60 s")
            sys.exit(1)
        time.sleep(0.002)
    print(f"{count} key events, then {last}: acted after {(time.monotonic() - sent) * 1000:.0f} ms")


def main():
    d = display.Display()
    command, args = sys.argv[1], sys.argv[2:]
    if command == 'busy':
        window, rate, seconds = int(args[0], 0), float(args[1]), float(args[2])
        extra = args[3:]
        busy(d, window, rate, seconds, extra[0] if extra else None, int(extra[1]) if len(extra) > 1 else 0,
             float(extra[2]) if len(extra) > 2 else 1.0, float(extra[3]) if len(extra) > 3 else 0.25)
    elif command == 'host':
        input_only = args[:1] == ['--input-only']
        args = args[1:] if input_only else args
        host(d, args[0], *(int(v) for v in args[1:3]), input_only=input_only)
    elif command == 'burst':
        burst(d, int(args[0], 0), int(args[1]), args[2], int(args[3]), args[4] if len(args) > 4 else None)
    elif command == 'focus':
        d.set_input_focus(X.NONE if args[0] == 'none' else int(args[0], 0), X.RevertToNone, X.CurrentTime)
        d.sync()
    elif command == 'cursor':
        d.xfixes_query_version()
        image = d.xfixes_get_cursor_image(d.screen().root)
        print("hidden" if not any(p >> 24 for p in image.cursor_image) else "shown")
    else:
        sys.exit(__doc__)


main()
