#!/usr/bin/env python3
"""Starts the real program with each bad or unusual media/number.bmp of the
damaged-media table that is tried in the game (harness.media), one at a time,
on a virtual X display, and reports what the platform's own LoadImageA made
of it: "closed" (the program ended with code 1 before any frame, a failed
start, the Linux program saying why in one line on standard error) or "drawn"
(a frame with the blue board appeared; the window is then closed as a window
manager would).

    PYTHONPATH=CHECKOUT tests/media/bad_media.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/media/bad_media.py --wine PATH/Vorlani.exe --prefix WINEPREFIX

Cases whose outcome is the same everywhere (no file, an empty one, a wrong
signature or a picture far too big closes; a valid one is drawn) fail the run
when they come out otherwise; the rest are only reported, since Windows, Wine
and our own platform may differ on them (Wine, for one, makes a bitmap of a
file cut short in its headers or claiming a width of 0).
"""

import sys
import time

from harness import media, programs, xsession
from harness.programs import Run, grab_client, shows_frame

EXIT_LIMIT = 5.0     # a refused picture must end the program within this
FRAME_LIMIT = 15.0   # a valid one must show a frame within this
SHOWN = {media.REFUSED: "closed", media.ACCEPTED: "drawn"}


def closed(target, code, said, run):
    """How a run that ended before any frame closed; the Linux program's
    reason follows the colon."""
    if code != 1:
        return f"closed with code {code}"
    if target.wine_prefix:
        return "closed"
    line = programs.cannot_load(run)
    if not said.startswith(line) or "\n" in said:
        return f"closed, saying {said!r}"
    return "closed: " + said[len(line):]


def run_case(disp, target, picture):
    with Run(target, disp, files={"number.bmp": picture}) as run:
        while True:
            code = run.proc.poll()
            if shows_frame(grab_client(disp)):
                programs.close_window(disp)
                if run.wait(EXIT_LIMIT) is None:
                    return "drawn, did not close", run.elapsed()
                return "drawn", run.elapsed()
            if code is not None:
                return closed(target, code, run.output(), run), run.elapsed()
            if run.elapsed() > FRAME_LIMIT:
                return "neither drawn nor closed", run.elapsed()
            time.sleep(0.02)


def main():
    target = programs.target_from_command_line(__doc__)
    failures = 0
    with xsession.Display() as disp, target:
        for case in media.picture_cases():
            if not case.game:
                continue
            outcome, took = run_case(disp, target, case.data)
            wanted = SHOWN.get(case.everywhere)
            bad = wanted is not None and outcome.split(":")[0] != wanted
            failures += bad
            print(f"{'FAIL' if bad else 'ok  '} {case.name:50s} {outcome} ({took:.2f} s)"
                  + (f", wanted {wanted}" if bad else ""), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
