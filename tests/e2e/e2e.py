#!/usr/bin/env python3
"""Plays the real program on a virtual X display and checks what it shows.

    PYTHONPATH=CHECKOUT tests/e2e/e2e.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/e2e/e2e.py --wine PATH/Vorlani.exe --prefix WINEPREFIX

The program starts in a fresh folder holding a copy of media/. The test reads
the board off screenshots by matching each 64x64 cell against the tile
picture, slides a tile, presses a tile that cannot move, presses NEW, closes
the window as a window manager would (harness.playthrough). Then it plays
after rests, as a player who stops to think: after seconds with the pointer
still, presses of 5, 10, 20, 50 and 100 ms each slide their tile, the counter
(whose frame starts the click) and the board change at once, NEW deals at
once, a window laid over the game and taken away leaves it drawn whole, and
the window closes at once. Last it starts the program once more without its
tile picture: it must end before a frame with exit code 1, the Linux program
saying why in one line. Exits non-zero with a message on the first thing
that is wrong.
"""

import sys
import time

from harness import programs
from harness.playthrough import (CLIENT_X, CLIENT_Y, EXIT_LIMIT, TILE, Failure, board_text, cell_centre, check,
                                 check_deal, counter_region, log, neighbours, play, wait_first_frame, wait_stable)
from harness.programs import CLIENT_H, CLIENT_W, Run, cannot_load, grab_client, shows_frame

REST = 3.0      # seconds the player keeps still before a press
AT_ONCE = 0.3   # a program that slept on through the press would take up to a second
NEW_BUTTON = (90, 206)


def after_rest(disp, where, what):
    """Puts the pointer on client position `where`, and keeps still long
    enough for the program to rest."""
    disp.move_pointer(CLIENT_X + where[0], CLIENT_Y + where[1])
    time.sleep(REST)
    log(f"  after {REST:.0f} s at rest: {what}")


def changed_at_once(disp, before, rows, what):
    """The client area once `rows` of it differ from `before`, which must be
    within AT_ONCE seconds."""
    start = time.monotonic()
    while True:
        shot = grab_client(disp)
        if shot[rows] != before[rows]:
            return shot
        if time.monotonic() - start > AT_ONCE:
            raise Failure(f"{what}: nothing changed on screen within {AT_ONCE:.1f} s")
        time.sleep(0.005)


def rests(disp, cells, target):
    """The play after rests (see the module's description)."""
    counter = slice(216, CLIENT_H)
    with Run(target, disp) as prog:
        win = wait_first_frame(disp, prog)
        shot = wait_stable(lambda: grab_client(disp))
        board = cells.read_board(shot)
        holds = (0.005, 0.010, 0.020, 0.050, 0.100)
        if target.wine_prefix:
            # The exe polls the button once a pass and pauses 10 ms between
            # passes, as the game does on Windows: a press shorter than that
            # may fall between two polls (about half of them do under Wine).
            # Our platform wakes at the press itself.
            holds = holds[2:]
            log("  (the exe: presses of 5 and 10 ms left out, shorter than its own pause)")
        for hold in holds:
            blank = board.index(0)
            mover = neighbours(blank)[0]
            after_rest(disp, cell_centre(mover), f"a press of {hold * 1000:.0f} ms on tile {board[mover]}")
            before = grab_client(disp)
            disp.tap(hold)
            changed_at_once(disp, before, counter, "the counter line after the press (its frame starts the click)")
            shot = changed_at_once(disp, before, slice(0, 3 * TILE), "the board after the press")
            shot = wait_stable(lambda: grab_client(disp))
            expected = list(board)
            expected[blank], expected[mover] = board[mover], 0
            board = cells.read_board(shot)
            if board != expected:
                raise Failure(f"expected {board_text(expected)} after the press, read {board_text(board)}")

        after_rest(disp, NEW_BUTTON, "NEW")
        before = grab_client(disp)
        disp.tap(0.05)
        changed_at_once(disp, before, slice(0, 3 * TILE), "the board after NEW")
        shot = wait_stable(lambda: grab_client(disp))
        board = cells.read_board(shot)
        check_deal(board, "after NEW")
        log(f"  new deal: {board_text(board)}")

        # Covered and uncovered at rest, the window is drawn whole again.
        time.sleep(REST)
        cover = disp.cover(CLIENT_X - 20, CLIENT_Y - 20, CLIENT_W + 40, CLIENT_H + 40)
        time.sleep(REST)
        disp.uncover(cover)
        start = time.monotonic()
        while grab_client(disp) != shot:
            if time.monotonic() - start > AT_ONCE:
                raise Failure(f"a window laid over the game and taken away after {REST:.0f} s left it not "
                              f"drawn whole within {AT_ONCE:.1f} s")
            time.sleep(0.005)
        log(f"  covered for {REST:.0f} s and uncovered: drawn whole after {time.monotonic() - start:.3f} s")

        time.sleep(REST)
        disp.request_close(win)
        asked = time.monotonic()
        code = prog.wait(AT_ONCE)
        if code is None:
            raise Failure(f"after {REST:.0f} s at rest the process still ran {AT_ONCE:.1f} s after the close "
                          f"request\n{prog.output()}")
        log(f"  closed from rest: exit code {code}, {time.monotonic() - asked:.3f} s after the request")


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
        rests(disp, cells, target)
        run_without_picture(disp, target)

    return check(target, body)


if __name__ == "__main__":
    sys.exit(main())
