#!/usr/bin/env python3
"""The one part of a window manager the fullscreen checks need, for an X
server that runs none: it answers the _NET_WM_STATE client messages (EWMH)
that ask for _NET_WM_STATE_FULLSCREEN, as a window manager does, by moving
the window over the whole screen and back to where it was, and setting the
window's _NET_WM_STATE property to match. Prints "ready" once it listens;
runs until killed. Usage: window_state.py"""
import ctypes
import sys

import xlib

REMOVE, ADD, TOGGLE = 0, 1, 2


def main() -> int:
    if len(sys.argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    x11 = xlib.load()
    display = xlib.open_display(x11, "window_state.py")
    if display is None:
        return 1
    root = x11.XDefaultRootWindow(display)
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    state = x11.XInternAtom(display, b"_NET_WM_STATE", 0)
    fullscreen = x11.XInternAtom(display, b"_NET_WM_STATE_FULLSCREEN", 0)
    # Client messages sent to the root with the substructure masks reach
    # every client that selected either of them there.
    x11.XSelectInput(display, root, xlib.SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    print("ready", flush=True)
    saved = {}  # window -> (x, y, width, height) before fullscreen
    event = xlib.XEvent()
    while True:
        x11.XNextEvent(display, ctypes.byref(event))
        # A window that is gone is forgotten: X gives its id to the next one.
        if event.type == xlib.DESTROY_NOTIFY:
            saved.pop(event.xdestroywindow.window, None)
            continue
        if event.type != xlib.CLIENT_MESSAGE or event.xclient.message_type != state:
            continue
        message = event.xclient
        if fullscreen not in (message.data[1], message.data[2]):
            continue
        window = message.window
        action = message.data[0]
        on = action == ADD or (action == TOGGLE and window not in saved)
        if on and window not in saved:
            parent = ctypes.c_ulong()
            x, y = ctypes.c_int(), ctypes.c_int()
            w, h, border, depth = (ctypes.c_uint() for _ in range(4))
            x11.XGetGeometry(display, window, ctypes.byref(parent), ctypes.byref(x),
                             ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                             ctypes.byref(border), ctypes.byref(depth))
            saved[window] = (x.value, y.value, w.value, h.value)
            atoms = (ctypes.c_ulong * 1)(fullscreen)
            x11.XChangeProperty(display, window, state, xlib.XA_ATOM, 32, xlib.PROP_MODE_REPLACE,
                                ctypes.cast(atoms, ctypes.c_void_p), 1)
            x11.XMoveResizeWindow(display, window, 0, 0, width, height)
        elif not on and window in saved:
            x, y, w, h = saved.pop(window)
            atoms = (ctypes.c_ulong * 1)()
            x11.XChangeProperty(display, window, state, xlib.XA_ATOM, 32, xlib.PROP_MODE_REPLACE,
                                ctypes.cast(atoms, ctypes.c_void_p), 0)
            x11.XMoveResizeWindow(display, window, x, y, w, h)
        x11.XSync(display, 0)
        print(("on " if on else "off ") + hex(window), flush=True)


if __name__ == "__main__":
    sys.exit(main())
