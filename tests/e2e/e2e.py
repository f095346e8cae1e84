#!/usr/bin/env python3
"""Plays the real program on a virtual X display and checks what it shows.

    PYTHONPATH=CHECKOUT tests/e2e/e2e.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/e2e/e2e.py --wine PATH/Vorlani.exe --prefix WINEPREFIX

The program starts in a fresh folder holding a copy of media/. The test reads
the board off screenshots by matching each 64x64 cell against the tile
picture, slides a tile, presses a tile that cannot move, presses NEW, closes
the window as a window manager would (harness.playthrough), and finally
starts the program once more without its tile picture: it must end before a
frame with exit code 1, the Linux program saying why in one line. Exits
non-zero with a message on the first thing that is wrong.
"""

import sys
import time

from harness import programs
from harness.playthrough import EXIT_LIMIT, Failure, check, log, play
from harness.programs import Run, cannot_load, grab_client, shows_frame


def run_without_picture(disp, target):
    with Run(target, disp, files={"number.bmp": None}) as prog:
        while prog.alive():
            if prog.elapsed() > EXIT_LIMIT:
                raise Failure(f"without media/number.bmp the process still runs after "
                              f"{EXIT_LIMIT:.0f} s\n{prog.output()}")
            if shows_frame(grab_client(disp)):
                raise Failure("without media/number.bmp a frame appeared")
            time.sleep(0.01)
        took = prog.elapsed()
        if shows_frame(grab_client(disp)):
            raise Failure("without media/number.bmp a frame appeared")
        log(f"  without media/number.bmp: ended after {took:.3f} s with exit code "
            f"{prog.returncode}, no frame")
        if prog.returncode != 1:
            raise Failure(f"exit code {prog.returncode} without media/number.bmp, not 1 (a failed start)"
                          f"\n{prog.output()}")
        # The Linux program says why on standard error; the exe has no console.
        if not target.wine_prefix:
            said = prog.output()
            log(f"  and said: {said}")
            line = cannot_load(prog) + "no such file"
            if said != line:
                raise Failure(f"without media/number.bmp the program said {said!r}, not the one line {line!r}")


def main():
    target = programs.target_from_command_line(__doc__)


    def body(disp, cells):
        play(disp, cells, target)
        run_without_picture(disp, target)

    return check(target, body)


if __name__ == "__main__":
    sys.exit(main())
