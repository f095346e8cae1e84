"""A private virtual X display and the few X calls the scripts need:
screenshots of a rectangle, finding a window by its title, asking it to close
the way a window manager would, and pointer input.

Only python3's standard library: Xlib is reached through ctypes, input goes
through xdotool.
"""

import ctypes
import ctypes.util
import os
import select
import subprocess
import time

import harness

SCREEN_W, SCREEN_H = 1024, 768
_ZPixmap = 2
_AllPlanes = 0xFFFFFFFF
_ClientMessage = 33
_NoEventMask = 0


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
        ("obdata", ctypes.c_void_p),
        ("create_image", ctypes.c_void_p),
        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormaps", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
        ("pad", ctypes.c_long * 8),
    ]


def _load_xlib():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                       ctypes.POINTER(_XWindowAttributes)]
    x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_ulong)]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGetAtomName.restype = ctypes.c_void_p
    x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                     ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]
    # A window that disappears between two calls must not end the test run:
    # the default handler would exit the whole process.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    x._ignore_errors = handler_type(lambda d, e: 0)
    x.XSetErrorHandler.argtypes = [handler_type]
    x.XSetErrorHandler(x._ignore_errors)
    return x


_xlib = None
_xtst = None


def xtst():
    """The XTest extension's client library, for input sent at a set time
    (xdotool takes some milliseconds to start)."""
    global _xtst
    if _xtst is None:
        t = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
        _xtst = t
    return _xtst


def xlib():
    global _xlib
    if _xlib is None:
        _xlib = _load_xlib()
    return _xlib


class Display:
    """An Xvfb of its own on a free display number (1024x768 unless asked
    otherwise), with -noreset so the pointer stays where the test put it. `env` is this process's environment
    with DISPLAY set to it. As a context it closes the server at the end."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H):
        self.width, self.height = width, height
        r, w = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.dpy = None
        try:
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([r], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not report a display number within 15 s")
                chunk = os.read(r, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting a display number")
                number += chunk
            self.name = ":" + number.decode().strip()
            self.env = dict(os.environ, DISPLAY=self.name)
            self.dpy = xlib().XOpenDisplay(self.name.encode())
            if not self.dpy:
                raise RuntimeError(f"cannot open X display {self.name}")
        except BaseException:
            self.close()
            raise
        finally:
            os.close(r)
        self.root = xlib().XDefaultRootWindow(self.dpy)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.dpy:
            xlib().XCloseDisplay(self.dpy)
            self.dpy = None
        harness.stop(self.server)

    def end_server(self):
        """Kills the X server under whatever runs on it, as a crash would.
        This process's own connection is let go without a call: Xlib would
        end the whole process on a call to a server that has gone."""
        self.dpy = None
        self.server.kill()
        self.server.wait()

    # Screenshots ----------------------------------------------------------

    def grab(self, x, y, w, h):
        """RGB rows of a screen rectangle: a list of h bytes objects, 3*w each."""
        x11 = xlib()
        img = x11.XGetImage(self.dpy, self.root, x, y, w, h, _AllPlanes, _ZPixmap)
        if not img:
            raise RuntimeError("XGetImage failed")
        try:
            im = img.contents
            if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
                raise RuntimeError(f"unexpected X image format ({im.bits_per_pixel} bpp)")
            raw = ctypes.string_at(im.data, im.bytes_per_line * h)
            rows = []
            for j in range(h):
                line = raw[j * im.bytes_per_line:j * im.bytes_per_line + 4 * w]
                rgb = bytearray(3 * w)
                rgb[0::3] = line[2::4]
                rgb[1::3] = line[1::4]
                rgb[2::3] = line[0::4]
                rows.append(bytes(rgb))
            return rows
        finally:
            img.contents.destroy_image(ctypes.cast(img, ctypes.c_void_p))

    def raw(self, x, y, w, h):
        """A screen rectangle as the X server's own bytes, unconverted: for
        telling at once whether it changed."""
        x11 = xlib()
        img = x11.XGetImage(self.dpy, self.root, x, y, w, h, _AllPlanes, _ZPixmap)
        if not img:
            raise RuntimeError("XGetImage failed")
        try:
            return ctypes.string_at(img.contents.data, img.contents.bytes_per_line * h)
        finally:
            img.contents.destroy_image(ctypes.cast(img, ctypes.c_void_p))

    def pixel(self, x, y):
        row = self.grab(x, y, 1, 1)[0]
        return row[0], row[1], row[2]

    # Windows --------------------------------------------------------------

    def top_windows(self, parent_window=None):
        """The children of the root window (or of `parent_window`)."""
        x11 = xlib()
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(self.dpy, parent_window or self.root, ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        return ids

    def window_name(self, win):
        name = ctypes.c_char_p()
        if not xlib().XFetchName(self.dpy, win, ctypes.byref(name)) or not name.value:
            return None
        value = name.value.decode("latin-1")
        xlib().XFree(name)
        return value

    def geometry(self, win):
        """(x, y, width, height, viewable) on the screen, or None."""
        x11 = xlib()
        attrs = _XWindowAttributes()
        if not x11.XGetWindowAttributes(self.dpy, win, ctypes.byref(attrs)):
            return None
        sx, sy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not x11.XTranslateCoordinates(self.dpy, win, self.root, 0, 0, ctypes.byref(sx),
                                         ctypes.byref(sy), ctypes.byref(child)):
            return None
        return sx.value, sy.value, attrs.width, attrs.height, attrs.map_state == 2

    def find_window(self, title, managed=False):
        """The viewable top-level window with this title, as (id, geometry).
        With `managed`, it is looked for a few levels down too, inside the
        frames a window manager puts around its windows."""
        candidates = level = self.top_windows()
        for _ in range(3 if managed else 0):
            level = [child for win in level for child in self.top_windows(win)]
            candidates = candidates + level
        for win in candidates:
            if self.window_name(win) == title:
                geo = self.geometry(win)
                if geo and geo[4]:
                    return win, geo
        return None

    def _property(self, win, name, format):
        x11 = xlib()
        atom = x11.XInternAtom(self.dpy, name.encode(), False)
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        if x11.XGetWindowProperty(self.dpy, win, atom, 0, 64, False, 0, ctypes.byref(kind), ctypes.byref(fmt),
                                  ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if fmt.value != format or not data:
                return None
            if format == 8:
                return ctypes.string_at(data, count.value)
            return [data[i] for i in range(count.value)]
        finally:
            if data:
                x11.XFree(data)

    def property(self, win, name):
        """A window property of format 32 as a list of numbers, or None."""
        return self._property(win, name, 32)

    def atom_names(self, atoms):
        """The names of a list of atoms (a property of type ATOM)."""
        names = []
        for atom in atoms:
            name = xlib().XGetAtomName(self.dpy, atom)
            names.append(ctypes.string_at(name).decode("latin-1") if name else None)
            if name:
                xlib().XFree(name)
        return names

    def strings(self, win, name):
        """A window property of text strings (WM_CLASS: instance, class) as a
        list, or None."""
        data = self._property(win, name, 8)
        return None if data is None else data.rstrip(b"\0").decode("latin-1").split("\0")

    def request_close(self, win):
        """What a window manager sends when the close box is pressed."""
        x11 = xlib()
        ev = _XEvent()
        ev.xclient.type = _ClientMessage
        ev.xclient.window = win
        ev.xclient.message_type = x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", False)
        ev.xclient.format = 32
        ev.xclient.l[0] = x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", False)
        ev.xclient.l[1] = 0  # CurrentTime
        x11.XSendEvent(self.dpy, win, False, _NoEventMask, ctypes.byref(ev))
        x11.XSync(self.dpy, False)

    # Input ----------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)

    def move_pointer(self, x, y):
        self.xdotool("mousemove", x, y)

    def cover(self, x, y, w, h):
        """A plain white window of our own over (x, y, w, h), on top of the
        others; uncover() takes it away, and what it covered is exposed."""
        x11 = xlib()
        win = x11.XCreateSimpleWindow(self.dpy, self.root, x, y, w, h, 0, 0, 0xFFFFFF)
        x11.XMapRaised(self.dpy, win)
        x11.XSync(self.dpy, 0)
        return win

    def uncover(self, win):
        xlib().XDestroyWindow(self.dpy, win)
        xlib().XSync(self.dpy, 0)

    def button(self, down, number=1):
        """The mouse button goes down or up now, through XTest; returns once
        the server has it."""
        xtst().XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, 0)
        xlib().XSync(self.dpy, 0)

    def tap(self, hold):
        """A press of the left button where the pointer is, held `hold`
        seconds; returns when the press went down (time.monotonic())."""
        self.button(True)
        at = time.monotonic()
        time.sleep(max(0.0, at + hold - time.monotonic()))
        self.button(False)
        return at

    def press(self, x, y, hold=0.15, settle=0.2):
        """Point at (x, y), let the program see the move, then hold the left
        button long enough for a frame to poll it."""
        self.move_pointer(x, y)
        time.sleep(settle)
        self.xdotool("mousedown", 1)
        time.sleep(hold)
        self.xdotool("mouseup", 1)
