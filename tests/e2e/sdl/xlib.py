"""The bits of Xlib the end-to-end scripts call, through ctypes: the client
message event, the constants they use, and the library with the prototypes
of every function they call."""
import ctypes
import ctypes.util
import sys


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XDestroyWindowEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xdestroywindow", XDestroyWindowEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
DESTROY_NOTIFY = 17
NO_EVENT_MASK = 0
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CURRENT_TIME = 0
XA_ATOM = 4
PROP_MODE_REPLACE = 0

_display = ctypes.c_void_p
_window = ctypes.c_ulong
_prototypes = {
    "XOpenDisplay": (ctypes.c_void_p, [ctypes.c_char_p]),
    "XCloseDisplay": (ctypes.c_int, [_display]),
    "XFlush": (ctypes.c_int, [_display]),
    "XSync": (ctypes.c_int, [_display, ctypes.c_int]),
    "XDefaultRootWindow": (_window, [_display]),
    "XDisplayWidth": (ctypes.c_int, [_display, ctypes.c_int]),
    "XDisplayHeight": (ctypes.c_int, [_display, ctypes.c_int]),
    "XInternAtom": (ctypes.c_ulong, [_display, ctypes.c_char_p, ctypes.c_int]),
    "XSelectInput": (ctypes.c_int, [_display, _window, ctypes.c_long]),
    "XNextEvent": (ctypes.c_int, [_display, ctypes.POINTER(XEvent)]),
    "XSendEvent": (ctypes.c_int, [_display, _window, ctypes.c_int, ctypes.c_long,
                                  ctypes.POINTER(XEvent)]),
    "XGetGeometry": (ctypes.c_int, [_display, _window, ctypes.POINTER(_window)] +
                     [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4),
    "XMoveResizeWindow": (ctypes.c_int, [_display, _window, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_uint, ctypes.c_uint]),
    "XChangeProperty": (ctypes.c_int, [_display, _window, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                       ctypes.c_int]),
}


def load():
    """libX11 with the prototypes above set."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    for name, (result, arguments) in _prototypes.items():
        function = getattr(x11, name)
        function.restype = result
        function.argtypes = arguments
    return x11


def open_display(x11, program):
    """The default display, or None after saying why on stderr."""
    display = x11.XOpenDisplay(None)
    if not display:
        print(f"{program}: cannot open the display", file=sys.stderr)
        return None
    return display
