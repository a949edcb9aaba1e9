#!/usr/bin/env python3
"""Clicks a window's close box the way a window manager does: sends it the
WM_DELETE_WINDOW client message (ICCCM). Usage: close_window.py WINDOW_ID"""
import ctypes
import sys

import xlib


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    window = int(sys.argv[1], 0)
    x11 = xlib.load()
    display = xlib.open_display(x11, "close_window.py")
    if display is None:
        return 1
    event = xlib.XEvent()
    event.xclient.type = xlib.CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = xlib.CURRENT_TIME
    x11.XSendEvent(display, window, 0, xlib.NO_EVENT_MASK, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
