#!/usr/bin/env python3
"""Turns X keyboard auto-repeat on with a given delay and interval, as
`xset r on; xset r rate` would, and prints the setting the server then has.

    key_repeat.py DELAY_MS INTERVAL_MS
"""
import ctypes
import ctypes.util
import sys

USE_CORE_KBD = 0x0100


def main() -> int:
    if len(sys.argv) != 3 or not all(a.isdigit() and int(a) > 0 for a in sys.argv[1:]):
        print(__doc__, file=sys.stderr)
        return 2
    delay, interval = int(sys.argv[1]), int(sys.argv[2])
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XAutoRepeatOn.argtypes = [ctypes.c_void_p]
    x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint,
                                         ctypes.c_uint]
    x11.XkbGetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                         ctypes.POINTER(ctypes.c_uint),
                                         ctypes.POINTER(ctypes.c_uint)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("key_repeat.py: cannot open the display", file=sys.stderr)
        return 1
    x11.XAutoRepeatOn(display)
    ok = x11.XkbSetAutoRepeatRate(display, USE_CORE_KBD, delay, interval)
    x11.XSync(display, 0)
    got_delay, got_interval = ctypes.c_uint(), ctypes.c_uint()
    ok = ok and x11.XkbGetAutoRepeatRate(display, USE_CORE_KBD, ctypes.byref(got_delay),
                                         ctypes.byref(got_interval))
    x11.XCloseDisplay(display)
    if not ok:
        print("key_repeat.py: the server has no XKB auto-repeat control", file=sys.stderr)
        return 1
    print(f"auto-repeat on, delay {got_delay.value} ms, interval {got_interval.value} ms")
    return 0 if (got_delay.value, got_interval.value) == (delay, interval) else 1


if __name__ == "__main__":
    sys.exit(main())
