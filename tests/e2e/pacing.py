#!/usr/bin/env python3
"""The real program's pacing and its pointer, as a player meets them.

    PYTHONPATH=CHECKOUT tests/e2e/pacing.py --linux PATH/vorlani [--long-rests]
    PYTHONPATH=CHECKOUT tests/e2e/pacing.py --wine PATH/Vorlani.exe --prefix WINEPREFIX [--long-rests]

On a display of its own with no window manager, read off screenshots:

- presses held 20 ms, 50 ms, 500 ms and 5 s on a tile next to the blank each
  move that tile once and nothing more, and NEW held 50 ms and 5 s deals
  once (each picture seen while held and after is counted);
- after a rest of 3 s a press acts while still held, at once;
- the pointer leaves the window, from a tile next to the blank (out below),
  from the NEW label (out below) and from a tile across the board's edge
  beside another cell (the point SDL clamps a leaving pointer to), and after
  a rest of 3 s a press follows on the desktop: the game acts where the
  pointer last was inside, at once;
- a press begun on the desktop, dragged in onto a tile next to the blank and
  released there moves nothing (the moves belong to the window the press
  began on); the next press there, the pointer moved a little first, moves
  that tile;
- Alt+F4 with the pointer over the window ends the program, exit code 0.

With --long-rests it checks only that after a rest of 60 s a press acts at
once: inside the window, and for the Linux program also on the desktop after
the pointer left from a tile.

The game reads the buttons wherever the pointer is, and keeps the pointer's
last place in the window while it is outside, as Windows has it. Where the
exe under Wine falls short of that (Wine sees no press outside its own
windows), the Linux program is held to the rule and the exe's answer is
printed ("Wine: ...") without failing; elsewhere both must answer the same.
Exits non-zero with a message on the first thing that is wrong.
"""

import sys
import time

from harness import programs
from harness.playthrough import (CLIENT_X, CLIENT_Y, EXIT_LIMIT, TILE, Failure, board_text, cell_centre, check,
                                 check_deal, log, neighbours, wait_first_frame, wait_stable)
from harness.programs import CLIENT_H, CLIENT_W, Run, grab_client

HOLDS = (0.020, 0.050, 0.500, 5.0)
NEW_HOLDS = (0.050, 5.0)
NEW_BUTTON = (90, 206)
# Below the board, right of the NEW label: a press here does nothing.
EMPTY_SPOT = (170, 205)
SETTLE = 0.3      # seconds for the program to see a move before the press
REST = 3.0
LONG_REST = 60.0
AT_ONCE = 0.3     # a rest that slept on through a press would wake at its release, or never
HELD = 1.0        # how long a press after a rest is held: it must act before its release
OUTSIDE = 40      # how far beyond the window's edge the pointer goes
BOARD = slice(0, 3 * TILE)
# The board's cells that lie along an edge of the window (all but the bottom
# row's middle, which has the NEW label below it).
EDGE_CELLS = (0, 1, 2, 3, 5, 6, 8)


def point(client_xy):
    """Screen position of a client position."""
    return CLIENT_X + client_xy[0], CLIENT_Y + client_xy[1]


def below_window(client_xy):
    """A screen point under the window, straight down from `client_xy`."""
    return CLIENT_X + client_xy[0], CLIENT_Y + CLIENT_H + OUTSIDE


def beyond_edge(cell):
    """A screen point outside the window, straight out across the window's
    edge from board cell `cell` (one of EDGE_CELLS): SDL's move at the
    pointer's leaving, held inside the window, would land in that cell."""
    x, y = cell_centre(cell)
    column = cell % 3
    if column == 0:
        return CLIENT_X - OUTSIDE, CLIENT_Y + y
    if column == 2:
        return CLIENT_X + CLIENT_W + OUTSIDE, CLIENT_Y + y
    return CLIENT_X + x, CLIENT_Y - OUTSIDE


def moved(board, cell):
    """`board` with the tile in `cell` slid into the blank beside it."""
    after = list(board)
    after[board.index(0)], after[cell] = board[cell], 0
    return after


def what_changed(before, after, new_dealt=False):
    """In words, what a press did to the board `before`."""
    if after == before:
        return "nothing"
    for cell in neighbours(before.index(0)):
        if after == moved(before, cell):
            return f"tile {before[cell]} (cell {cell}) moved"
    return "NEW dealt" if new_dealt else f"the board became {board_text(after)}"


def move_to(disp, xy):
    disp.move_pointer(*xy)
    time.sleep(SETTLE)


def hold_and_watch(disp, hold):
    """The left button down where the pointer is for `hold` seconds, then up.
    The client area's pictures from just before the press until it settles
    after the release, each one that differs from the one before, and the
    seconds from the press to the first change (None without one)."""
    pictures = [grab_client(disp)]
    first = None
    disp.button(True)
    at = time.monotonic()
    while time.monotonic() < at + hold:
        shot = grab_client(disp)
        if shot != pictures[-1]:
            first = first if first is not None else time.monotonic() - at
            pictures.append(shot)
        time.sleep(0.002)
    disp.button(False)
    end = time.monotonic() + 0.3
    while time.monotonic() < end:
        shot = grab_client(disp)
        if shot != pictures[-1]:
            first = first if first is not None else time.monotonic() - at
            pictures.append(shot)
        time.sleep(0.005)
    shot = wait_stable(lambda: grab_client(disp))
    if shot != pictures[-1]:
        first = first if first is not None else time.monotonic() - at
        pictures.append(shot)
    return pictures, first


def without_tears(pictures):
    """`pictures` without those caught while the window was being updated:
    each of whose rows is the row of the picture before or of the one after
    (Wine puts a changed frame on the screen in parts)."""
    kept = list(pictures)
    k = 1
    while k < len(kept) - 1:
        if all(row in (kept[k - 1][y], kept[k + 1][y]) for y, row in enumerate(kept[k])):
            del kept[k]
        else:
            k += 1
    return kept


def holds(disp, cells, board, counter0):
    """Each hold moves one tile once; NEW held deals once."""
    for hold in HOLDS:
        mover = neighbours(board.index(0))[0]
        move_to(disp, point(cell_centre(mover)))
        pictures = without_tears(hold_and_watch(disp, hold)[0])
        expected = moved(board, mover)
        got = cells.read_board(pictures[-1])
        log(f"  held {hold * 1000:.0f} ms on tile {board[mover]}: {len(pictures) - 1} change(s), {board_text(got)}")
        if got != expected or len(pictures) != 2:
            raise Failure(f"a press held {hold * 1000:.0f} ms on tile {board[mover]} should move it once: "
                          f"expected {board_text(expected)} after one change, saw {len(pictures) - 1} "
                          f"change(s) and {board_text(got)}")
        board = got
    for hold in NEW_HOLDS:
        move_to(disp, point(NEW_BUTTON))
        pictures = without_tears(hold_and_watch(disp, hold)[0])
        got = cells.read_board(pictures[-1])
        check_deal(got, f"after NEW held {hold * 1000:.0f} ms")
        log(f"  NEW held {hold * 1000:.0f} ms: {len(pictures) - 1} change(s), {board_text(got)}")
        if len(pictures) != 2 or got == board:
            raise Failure(f"NEW held {hold * 1000:.0f} ms should deal once: the picture changed "
                          f"{len(pictures) - 1} time(s), the board from {board_text(board)} to {board_text(got)}")
        if pictures[-1][216:] != counter0:
            raise Failure(f"after NEW held {hold * 1000:.0f} ms the counter line doesn't show 0 moves")
        board = got
    return board


def press_after_rest(disp, cells, board, rest, leave, label):
    """The pointer on a tile next to the blank, out of the window if `leave`
    (below it), still for `rest` seconds; then a press held HELD seconds
    where the pointer is. The board after, what the press did, and the
    seconds from the press to the first change."""
    mover = neighbours(board.index(0))[0]
    move_to(disp, point(cell_centre(mover)))
    if leave:
        disp.move_pointer(*below_window(cell_centre(mover)))
    time.sleep(rest)
    pictures, first = hold_and_watch(disp, HELD)
    got = cells.read_board(pictures[-1])
    did = what_changed(board, got)
    log(f"  {label}: after a rest of {rest:.0f} s, {'on the desktop' if leave else 'on the tile'}: {did}"
        + (f", {first * 1000:.1f} ms after the press" if first is not None else ""))
    return got, did, moved(board, mover), first


def acted_at_once(first):
    return first is not None and first <= AT_ONCE


def rest_inside(disp, cells, board, rest=REST):
    board, did, expected, first = press_after_rest(disp, cells, board, rest, False, "a press")
    if board != expected or not acted_at_once(first):
        raise Failure(f"after a rest of {rest:.0f} s a press on a tile next to the blank should move it within "
                      f"{AT_ONCE:.1f} s, while held: {did}, "
                      + ("no change seen" if first is None else f"first change {first:.3f} s after the press"))
    return board


def rule_or_wine(target, ok, case, did, rule):
    """A case Wine falls short in: the Linux program must follow the rule,
    the exe's answer is only printed."""
    if target.wine_prefix:
        log(f"  Wine: {case}: {did} (the rule: {rule})")
    elif not ok:
        raise Failure(f"{case}: {did}; as Windows has it, {rule}")


def rest_outside(disp, cells, board, target, rest=REST):
    board, did, expected, first = press_after_rest(disp, cells, board, rest, True, "the pointer left a tile")
    rule_or_wine(target, board == expected and acted_at_once(first),
                 f"the pointer left a tile next to the blank, out below, a press on the desktop after {rest:.0f} s",
                 did + ("" if first is None else f" ({first * 1000:.0f} ms)"),
                 f"the tile moves within {AT_ONCE:.1f} s")
    return board


def leave_cases(disp, cells, board):
    """(what, client point left from, screen point gone to, the board the rule
    gives, whether that is a new deal) for the leaving cases on `board`."""
    blank = board.index(0)
    movable = neighbours(blank)
    mover = movable[0]
    # Across the board's edge beside another cell, a tile's if one can move.
    start = next(((m, c) for m in movable for c in movable if c != m and c in EDGE_CELLS), None)
    if start is None:
        start = (mover, next(c for c in EDGE_CELLS if c != mover))
    edge_from, edge_cell = start
    return [
        (f"from tile {board[mover]} next to the blank, out below the window", cell_centre(mover),
         below_window(cell_centre(mover)), moved(board, mover), False),
        ("from the NEW label, out below the window", NEW_BUTTON, below_window(NEW_BUTTON), None, True),
        (f"from tile {board[edge_from]} next to the blank, across the window's edge at cell {edge_cell}",
         cell_centre(edge_from), beyond_edge(edge_cell), moved(board, edge_from), False),
    ]


def pointer_leaves(disp, cells, board, target):
    """Each leaving case, then a press on the desktop: it acts where the
    pointer last was inside the window."""
    for i in range(3):
        what, inside, outside, expected, deals = leave_cases(disp, cells, board)[i]
        move_to(disp, point(inside))
        disp.move_pointer(*outside)
        time.sleep(REST)
        pictures, first = hold_and_watch(disp, HELD)
        got = cells.read_board(pictures[-1])
        did = what_changed(board, got, deals)
        log(f"  the pointer left {what}, a press on the desktop: {did}"
            + (f", {first * 1000:.1f} ms after the press" if first is not None else ""))
        ok = (got != board and sorted(got) == list(range(9))) if deals else got == expected
        rule_or_wine(target, ok and acted_at_once(first), f"the pointer left {what}, a press on the desktop",
                     did + ("" if first is None else f" ({first * 1000:.0f} ms)"),
                     ("NEW deals" if deals else f"{what_changed(board, expected)}") + f" within {AT_ONCE:.1f} s")
        board = got
    return board


def drag_in(disp, cells, board, target):
    """A press begun on the desktop, dragged in onto a tile next to the blank
    and released there: nothing moves. Then a press where it ended, with no
    move first (only printed), and one after a small move: that one moves
    the tile."""
    mover = neighbours(board.index(0))[0]
    tile = point(cell_centre(mover))
    move_to(disp, point(EMPTY_SPOT))
    start = (CLIENT_X + CLIENT_W + OUTSIDE, CLIENT_Y + EMPTY_SPOT[1])
    disp.move_pointer(*start)
    time.sleep(SETTLE)
    before = grab_client(disp)
    disp.button(True)
    time.sleep(0.1)
    steps = 8
    for k in range(1, steps + 1):
        disp.move_pointer(start[0] + (tile[0] - start[0]) * k // steps, start[1] + (tile[1] - start[1]) * k // steps)
        time.sleep(0.03)
    time.sleep(0.3)
    disp.button(False)
    time.sleep(0.3)
    shot = wait_stable(lambda: grab_client(disp))
    got = cells.read_board(shot)
    did = what_changed(board, got)
    log(f"  a press begun on the desktop, dragged onto tile {board[mover]} and released there: {did}")
    if got != board or shot != before:
        raise Failure(f"a press begun on the desktop and dragged in onto tile {board[mover]} should move nothing "
                      f"(its moves are the desktop's): {did}")
    pictures, _ = hold_and_watch(disp, 0.1)
    there = cells.read_board(pictures[-1])
    log(f"  {target.label}: then a press there with no move first: {what_changed(board, there)}")
    board = there
    mover = neighbours(board.index(0))[0]
    disp.move_pointer(*point(cell_centre(mover)))
    disp.xdotool("mousemove_relative", "--", 1, 1)
    time.sleep(SETTLE)
    pictures, _ = hold_and_watch(disp, 0.1)
    got = cells.read_board(pictures[-1])
    if got != moved(board, mover):
        raise Failure(f"after the drag, a press on tile {board[mover]} next to the blank should move it: "
                      f"{what_changed(board, got)}")
    return got


def alt_f4(disp, prog):
    """Alt+F4 with the pointer over the window and no window manager."""
    move_to(disp, point((96, 96)))
    disp.xdotool("key", "alt+F4")
    asked = time.monotonic()
    code = prog.wait(EXIT_LIMIT)
    log("  Alt+F4: " + ("still running" if code is None
                         else f"ended with exit code {code} after {time.monotonic() - asked:.3f} s"))
    if code != 0:
        raise Failure(f"Alt+F4 with the pointer over the window should end the program with exit code 0: "
                      + (f"it still ran after {EXIT_LIMIT:.0f} s" if code is None else f"exit code {code}")
                      + f"\n{prog.output()}")


def started(disp, cells, prog):
    wait_first_frame(disp, prog)
    shot = wait_stable(lambda: grab_client(disp))
    board = cells.read_board(shot)
    check_deal(board, "first frame")
    return board, shot[216:]


def quick(disp, cells, target):
    with Run(target, disp) as prog:
        board, counter0 = started(disp, cells, prog)
        board = holds(disp, cells, board, counter0)
        board = rest_inside(disp, cells, board)
        board = pointer_leaves(disp, cells, board, target)
        drag_in(disp, cells, board, target)
        alt_f4(disp, prog)


def long_rests(disp, cells, target):
    with Run(target, disp) as prog:
        board, _ = started(disp, cells, prog)
        board = rest_inside(disp, cells, board, LONG_REST)
        if not target.wine_prefix:  # Wine sees no press on the desktop at all (see the quick run)
            rest_outside(disp, cells, board, target, LONG_REST)


def main():
    target, args = programs.target_and_options(
        __doc__, [("--long-rests", f"only the presses after rests of {LONG_REST:.0f} s")])
    return check(target, lambda disp, cells: (long_rests if args.long_rests else quick)(disp, cells, target))


if __name__ == "__main__":
    sys.exit(main())
