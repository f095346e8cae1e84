#!/usr/bin/env python3
"""The Linux program's scale against what it is asked for and the screen.

    PYTHONPATH=CHECKOUT tests/e2e/scale.py --linux PATH/vorlani

Each case starts the program on an Xvfb of its own size with VORLANI_SCALE
and GDK_SCALE as the case gives them: a value that is no whole number from
1 to 8 gets one line naming it and the scale used instead (the desktop's);
a scale whose window doesn't fit the screen comes down to the largest that
fits, said in one line; a scale that fits, to the last pixel, says nothing.
The client area lies where Windows puts it, or inside the screen where
that would not be. Exits non-zero with a message on the first case that is
wrong.
"""

import sys
import time

from harness import xsession
from harness.playthrough import EXIT_LIMIT, Failure, check_linux_cases, log, wait_window
from harness.programs import CLIENT_H, CLIENT_W, FRAME_X, FRAME_Y, WINDOW_H, WINDOW_W, Run


def bad(value, used):
    return f'vorlani: VORLANI_SCALE="{value}" is not a whole number from 1 to 8; using {used}'


def capped(scale, source, screen, used):
    return (f"vorlani: at scale {scale} ({source}) the window, {CLIENT_W * scale}x{CLIENT_H * scale}, does not fit "
            f"the {screen[0]}x{screen[1]} screen; using {used}")


# (screen, VORLANI_SCALE, GDK_SCALE, the scale used, the line said); None is unset.
CASES = [
    ((1024, 768), "0", None, 1, bad("0", 1)),
    ((1024, 768), "9", None, 1, bad("9", 1)),
    ((1024, 768), "abc", None, 1, bad("abc", 1)),
    ((1024, 768), "", None, 1, bad("", 1)),
    ((1024, 768), "2x", "2", 2, bad("2x", 2)),
    ((1024, 768), "2", None, 2, None),
    ((1024, 768), "4", None, 3, capped(4, "VORLANI_SCALE", (1024, 768), 3)),
    ((1024, 729), "3", None, 3, None),
    ((1024, 728), "3", None, 2, capped(3, "VORLANI_SCALE", (1024, 728), 2)),
    ((640, 480), "8", None, 1, capped(8, "VORLANI_SCALE", (640, 480), 1)),
    ((1280, 800), None, "4", 3, capped(4, "GDK_SCALE", (1280, 800), 3)),
]


def run_case(target, screen, own, desktop, scale, line):
    label = f"{screen[0]}x{screen[1]}, VORLANI_SCALE={own!r}, GDK_SCALE={desktop!r}"
    with xsession.Display(*screen) as disp, \
            Run(target, disp, env={"VORLANI_SCALE": own, "GDK_SCALE": desktop}) as prog:
        win, (x, y, w, h, _) = wait_window(disp, prog)
        time.sleep(0.2)
        disp.request_close(win)
        code = prog.wait(EXIT_LIMIT)
        said = prog.text()
        log(f"  {label}: client {w}x{h} at ({x}, {y}); said {said!r}")
        if code != 0:
            raise Failure(f"{label}: exit code {code} after the close\n{said}")
        if (w, h) != (CLIENT_W * scale, CLIENT_H * scale):
            raise Failure(f"{label}: the client area is {w}x{h}, not {CLIENT_W * scale}x{CLIENT_H * scale} "
                          f"(scale {scale})")
        if said != (line + "\n" if line else ""):
            raise Failure(f"{label}: said {said!r}, expected {line!r}")
        # Where Windows puts the client of the centred window on a screen
        # `scale` times smaller (C's division), when it lies inside the screen.
        at = [int((size // scale - outer) / 2 + frame) * scale
              for size, outer, frame in ((screen[0], WINDOW_W, FRAME_X), (screen[1], WINDOW_H, FRAME_Y))]
        inside = [0 <= at[0] <= screen[0] - w, 0 <= at[1] <= screen[1] - h]
        if line is None and all(inside):
            if [x, y] != at:
                raise Failure(f"{label}: the client area is at ({x}, {y}), not at {tuple(at)}")
        elif x < 0 or y < 0 or x + w > screen[0] or y + h > screen[1]:
            raise Failure(f"{label}: the client area at ({x}, {y}) is not inside the screen")


def main():
    return check_linux_cases(__doc__, "scale.py", CASES, run_case)


if __name__ == "__main__":
    sys.exit(main())
