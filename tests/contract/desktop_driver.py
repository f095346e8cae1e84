#!/usr/bin/env python3
"""The host contract on the desktop's host (SDL2), on an Xvfb of its own.

    PYTHONPATH=CHECKOUT tests/contract/desktop_driver.py PATH/vorlani_contract_desktop

The program runs the contract's rows over the host (asked_run.cpp) and asks
this driver for what they need from outside (asking.py): its window's
client area, read off the screen, and input, made with xdotool at the time
it asks for. Its clock is the machine's and its files are on the disk, so
the rows that set the clock or send a file don't apply. Prints the table;
exits 1 if a row fails or the program does not end with the code it says.
"""

import sys
import tempfile
import time

from harness import xsession

import asking

# Places on the screen outside every window (the program's is at 100, 100).
OUTSIDE = [(1000, 740), (960, 700)]


class Desktop(asking.Host):
    def __init__(self, disp):
        self.disp = disp
        self.outside = 0

    def window(self, caption):
        """(x, y, width, height) of the window's client area on the screen."""
        deadline = time.monotonic() + 3
        while True:
            found = self.disp.find_window(caption)
            if found:
                return found[1][:4]
            if time.monotonic() > deadline:
                raise asking.NotThere(f"missing: no window {caption!r} to be seen on the screen")
            time.sleep(0.02)

    def look(self, caption):
        x, y, w, h = self.window(caption)
        rows = self.disp.grab(x, y, w, h)
        return w, h, [[(r[3 * i] << 16) | (r[3 * i + 1] << 8) | r[3 * i + 2] for i in range(w)] for r in rows]

    def can(self, kind):
        return True

    def do(self, kind, caption, x, y, key):
        if kind == "press":
            left, top, _, _ = self.window(caption)
            self.disp.xdotool("mousemove", left + x, top + y, "mousedown", 1)
        elif kind in ("release", "release-outside"):
            self.disp.xdotool("mouseup", 1)
        elif kind == "press-outside":
            self.disp.xdotool("mousemove", *OUTSIDE[self.outside], "mousedown", 1)
        elif kind == "move-outside":
            self.outside = 1 - self.outside
            self.disp.xdotool("mousemove", *OUTSIDE[self.outside])
        elif kind in ("key-down", "key-up"):
            # The keys go to the window under the pointer: there is no window manager to give the focus.
            left, top, w, h = self.window(caption)
            self.disp.xdotool("mousemove", left + w // 2, top + h // 2, kind.replace("-", ""), chr(key).lower())

    def set_clock(self, milliseconds):
        raise asking.NotThere("n.a. the clock is the machine's (its monotonic clock in 32 bits): nothing outside "
                              "the program sets it")


def run(program):
    with xsession.Display() as disp, tempfile.TemporaryDirectory(prefix="vorlani-contract-") as folder:
        env = dict(disp.env, VORLANI_SCALE="1", SDL_VIDEODRIVER="x11")
        try:
            return asking.run([program], Desktop(disp), "the desktop's host (SDL2 on Xvfb)", env=env, cwd=folder)
        finally:
            disp.xdotool("mouseup", 1)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return 1 if run(sys.argv[1]) else 0


if __name__ == "__main__":
    sys.exit(main())
