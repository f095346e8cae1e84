#!/usr/bin/env python3
"""A display that goes away under the running Linux program.

    PYTHONPATH=CHECKOUT tests/e2e/lost_display.py --linux PATH/vorlani

For each case the program plays on an Xvfb of the test's own, which is then
killed, with the game idle and with the left button held on a tile: the
program ends with exit code 1 and one line of its own on standard error,
none of Xlib's. Exits non-zero with a message on the first thing that is
wrong.
"""

import sys
import time

from harness import xsession
from harness.playthrough import EXIT_LIMIT, Failure, cell_centre, check_linux_cases, log, wait_first_frame
from harness.programs import CLIENT_X, CLIENT_Y, Run

CASES = [("idle", False), ("with the left button held on a tile", True)]


def lost_display(target, label, hold):
    with xsession.Display() as disp, Run(target, disp) as prog:
        wait_first_frame(disp, prog)
        time.sleep(0.3)
        if hold:
            x, y = cell_centre(4)
            disp.move_pointer(CLIENT_X + x, CLIENT_Y + y)
            time.sleep(0.2)
            disp.xdotool("mousedown", 1)
            time.sleep(0.3)
        disp.end_server()
        ended = time.monotonic()
        code = prog.wait(EXIT_LIMIT)
        took = time.monotonic() - ended
        if code is None:
            raise Failure(f"{label}: the program still runs {EXIT_LIMIT:.0f} s after its display went away")
        said = prog.text()
        line = f"vorlani: lost the display (the connection to the X server {disp.name} was broken); the game ends\n"
        log(f"  {label}: exit code {code}, {took * 1000:.0f} ms after the display went away; said {said!r}")
        if code != 1 or said != line:
            raise Failure(f"{label}: exit code {code} and {said!r}; expected exit code 1 and the one line {line!r}")


def main():
    return check_linux_cases(__doc__, "lost_display.py", CASES, lost_display)


if __name__ == "__main__":
    sys.exit(main())
