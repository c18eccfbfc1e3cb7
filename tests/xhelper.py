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
  focus none|WINDOW
      sets the keyboard focus to no window at all, or to WINDOW
  cursor
      prints "hidden" when the pointer's image is wholly transparent, else "shown"
"""
import math
import sys
import time

from Xlib import X, XK, display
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
