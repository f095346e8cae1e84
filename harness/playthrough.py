"""The end-to-end play-through: the real program on a display, read off
screenshots by matching each 64x64 cell against the tile picture. It slides
a tile, presses a tile that cannot move, presses NEW and closes the window as
a window manager would. Any failure raises Failure with a message that says
what was on screen.
"""

import os
import sys
import time

from harness import MEDIA, media, programs, text_golden, xsession
from harness.programs import BLUE, CLIENT_H, CLIENT_W, CLIENT_X, CLIENT_Y, Run, grab_client, shows_frame

GREEN = (0, 255, 0)
LABEL = (116, 255, 254)
TILE = 64
FIRST_FRAME_TIMEOUT = 10.0
CHANGE_TIMEOUT = 3.0
EXIT_LIMIT = 2.0
# Rows of the client that hold the counter line ("MOVES n" at y 218).
COUNTER_ROWS = range(216, CLIENT_H)


class Failure(Exception):
    pass


def log(msg):
    print(msg, flush=True)


def report(body, failures=(Failure,)):
    """Runs body() and says PASS, or FAIL with the first thing that was wrong
    (one of `failures`). The exit code for the script: 0 or 1."""
    try:
        body()
    except failures as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    log("PASS")
    return 0


def check_linux_cases(doc, script, cases, run):
    """The main of a script whose checks are for the Linux program alone:
    run(target, *case) for each of `cases`, reported as report() does."""
    target = programs.target_from_command_line(doc)
    if target.wine_prefix:
        print(f"{script} is for the Linux program", file=sys.stderr)
        return 2
    log(f"{target.label}: {target.path}")

    def each():
        for case in cases:
            run(target, *case)

    return report(each)


def check(target, body, screen=(xsession.SCREEN_W, xsession.SCREEN_H), started=""):
    """Runs body(display, cells) against `target` on a display of its own
    (`screen` wide and high) and reports it as report() does."""
    cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
    with xsession.Display(*screen) as disp, target:
        log(f"{target.label}: {target.path} on display {disp.name} ({screen[0]}x{screen[1]}){started}")
        return report(lambda: body(disp, cells))


# The tile picture ------------------------------------------------------------

def load_bmp(path):
    """A 24-bit BMP as a list of RGB rows, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return media.rows_24(data)
    except ValueError as e:
        raise Failure(f"{path}: {e}")


class Cells:
    """The nine faces a board cell can show: the blank (0) and tiles 1 to 8,
    each as 64 rows of RGB bytes."""

    def __init__(self, sheet_rows):
        self.faces = {0: [bytes(BLUE) * TILE] * TILE}
        for k in range(1, 9):
            x = (k - 1) * TILE * 3
            self.faces[k] = [row[x:x + TILE * 3] for row in sheet_rows[:TILE]]

    @staticmethod
    def _score(shot, face, skip_row, skip_col):
        """Fraction of the cell's pixels within a small tolerance of the face.
        The back buffer's one-pixel black outline lies on client row 0 and
        column 0, so those pixels are left out."""
        good = total = 0
        first_col = 1 if skip_col else 0
        for dy in range(1 if skip_row else 0, TILE):
            a, b = shot[dy][first_col * 3:], face[dy][first_col * 3:]
            n = len(a) // 3
            total += n
            if a == b:
                good += n
                continue
            for i in range(0, len(a), 3):
                if (abs(a[i] - b[i]) <= 6 and abs(a[i + 1] - b[i + 1]) <= 6
                        and abs(a[i + 2] - b[i + 2]) <= 6):
                    good += 1
        return good / total

    def read_board(self, client):
        board = []
        for r in range(3):
            for c in range(3):
                shot = [row[c * TILE * 3:(c + 1) * TILE * 3]
                        for row in client[r * TILE:(r + 1) * TILE]]
                scores = sorted(((self._score(shot, f, r == 0, c == 0), k)
                                 for k, f in self.faces.items()), reverse=True)
                (best, k), (second, k2) = scores[0], scores[1]
                # Two different faces share at most about 90% of their pixels.
                if best < 0.98 or second > 0.95:
                    raise Failure(
                        f"cell {r * 3 + c} (row {r}, column {c}) matches no face: best "
                        f"{k} at {best:.1%}, next {k2} at {second:.1%}")
                board.append(k)
        return board


def board_text(board):
    return " / ".join(" ".join("." if v == 0 else str(v) for v in board[r * 3:r * 3 + 3])
                      for r in range(3))


def check_deal(board, what):
    if sorted(board) != list(range(9)):
        raise Failure(f"{what}: the board read {board_text(board)} is not tiles 1-8 and one blank")


def neighbours(cell):
    r, c = divmod(cell, 3)
    out = []
    for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        if 0 <= r + dr < 3 and 0 <= c + dc < 3:
            out.append((r + dr) * 3 + c + dc)
    return out


def cell_centre(cell):
    """The client position of board cell `cell`'s centre: where a press of its
    tile lands."""
    r, c = divmod(cell, 3)
    return c * TILE + TILE // 2, r * TILE + TILE // 2


def press_client(disp, x, y):
    """A press at client position (x, y) of the game's window, centred on the screen."""
    disp.press(CLIENT_X + x, CLIENT_Y + y)


# Screen helpers -------------------------------------------------------------

def px(client, x, y):
    row = client[y]
    return row[3 * x], row[3 * x + 1], row[3 * x + 2]


def count_colour(client, colour, xs, ys):
    return sum(1 for y in ys for x in xs if px(client, x, y) == colour)


def counter_region(client):
    return [client[y] for y in COUNTER_ROWS]


def wait_stable(grab, timeout=CHANGE_TIMEOUT, where="the client area"):
    """A picture of the client area, taken by grab(), that stayed the same
    over 100 ms."""
    last = grab()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = grab()
        if now == last:
            return now
        last = now
    raise Failure(f"{where} kept changing with no input")


def wait_for(grab, test, what, timeout=CHANGE_TIMEOUT):
    """The first picture taken by grab() that passes test(), within `timeout`
    seconds; `what` says what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        client = grab()
        if test(client):
            return client
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.03)


def check_slide(cells, board, mover, before, grab, what, where="the client area"):
    """After `what`, a press meant to slide the tile in cell `mover` into the
    blank of `board`: waits for the board to change from the picture `before`
    and for the picture to settle, and reads the board, which must be `board`
    with that tile moved. Returns the picture and the board."""
    blank = board.index(0)
    expected = list(board)
    expected[blank], expected[mover] = board[mover], 0
    wait_for(grab, lambda c: c[:3 * TILE] != before[:3 * TILE], f"the board to change after {what}")
    shot = wait_stable(grab, where=where)
    got = cells.read_board(shot)
    log(f"  after {what}: {board_text(got)}")
    if got != expected:
        raise Failure(f"expected {board_text(expected)} after {what}, read {board_text(got)}")
    return shot, got


def wait_window(disp, prog, managed=False):
    """The program's window and its geometry, once it has one (with
    `managed`, the window manager's frame around it)."""
    deadline = time.monotonic() + FIRST_FRAME_TIMEOUT
    while True:
        found = disp.find_window(programs.TITLE, managed=managed)
        if found:
            return found
        if not prog.alive():
            raise Failure(f"the program ended (exit code {prog.returncode}) without a window\n{prog.output()}")
        if time.monotonic() > deadline:
            raise Failure(f"no window titled 'Vorlani' within {FIRST_FRAME_TIMEOUT:.0f} s\n{prog.output()}")
        time.sleep(0.05)


def locate_window(disp):
    """The game's X window and the screen position of its client area. Under
    Wine with no window manager the X window is the whole outer window; an X
    window the size of the client area is the client alone."""
    deadline = time.monotonic() + 3
    while True:
        found = disp.find_window(programs.TITLE)
        if found:
            break
        if time.monotonic() > deadline:
            raise Failure("a frame is on screen but no viewable window titled 'Vorlani' exists")
        time.sleep(0.05)
    win, (x, y, w, h, _) = found
    if (w, h) == (programs.WINDOW_W, programs.WINDOW_H):
        origin = (x + programs.FRAME_X, y + programs.FRAME_Y)
    elif (w, h) == (CLIENT_W, CLIENT_H):
        origin = (x, y)
    else:
        raise Failure(f"the window is {w}x{h}; expected the outer 198x268 or the client 192x243")
    log(f"  window 0x{win:x}: {w}x{h} at ({x}, {y}); client origin {origin}")
    if origin != (CLIENT_X, CLIENT_Y):
        raise Failure(f"the client area starts at {origin}; the outer window centred on the "
                      f"1024x768 screen puts it at ({CLIENT_X}, {CLIENT_Y})")
    return win


def wait_first_frame(disp, prog):
    """Waits for the first frame of the program `prog` (a Run) and gives its
    window, after checking where the client area lies."""
    try:
        wait_for(lambda: grab_client(disp), lambda c: shows_frame(c) or not prog.alive(),
                 "the first frame (a blue pixel in the client area)", FIRST_FRAME_TIMEOUT)
    except Failure:
        raise Failure(f"no frame within {FIRST_FRAME_TIMEOUT:.0f} s of the start\n{prog.output()}")
    if not prog.alive():
        raise Failure(f"the program ended (exit code {prog.returncode}) before showing "
                      f"a frame\n{prog.output()}")
    log(f"  first frame on screen {prog.elapsed():.3f} s after the start")
    return locate_window(disp)


def play(disp, cells, target, media=MEDIA):
    """The play-through of `target` started with `media` (see programs.Run)."""
    def grab():
        return grab_client(disp)

    with Run(target, disp, media) as prog:
        win = wait_first_frame(disp, prog)

        first = wait_stable(grab)
        board = cells.read_board(first)
        log(f"  first deal: {board_text(board)}")
        check_deal(board, "first frame")
        if px(first, 100, 192) != BLUE or px(first, 191, CLIENT_H - 1) != BLUE:
            raise Failure("the background below the board is not blue")
        line = [px(first, x, 193) for x in range(CLIENT_W)]
        if any(p != GREEN for p in line):
            raise Failure(f"the separator line at y 193 is not all green: {sorted(set(line))}")
        if count_colour(first, LABEL, range(54, 150), range(196, 216)) < 20:
            raise Failure("no 'NEW' label in its colour under the board")
        if count_colour(first, GREEN, range(0, CLIENT_W), COUNTER_ROWS) < 20:
            raise Failure("no green counter line under the label")
        differing, compared, largest, places = text_golden.compare(first)
        log(f"  the label and the counter line: {differing} of {compared} pixels differ from "
            f"the golden picture, largest channel difference {largest}")
        if differing:
            raise Failure("the label and the counter line are not drawn as in tests/golden/text_lines.txt: "
                          + "; ".join(places))
        counter0 = counter_region(first)

        # A tile next to the blank slides into it and the counter changes.
        blank = board.index(0)
        mover = neighbours(blank)[0]
        log(f"  pressing tile {board[mover]} in cell {mover}, next to the blank in cell {blank}")
        press_client(disp, *cell_centre(mover))
        moved, board = check_slide(cells, board, mover, first, grab, "pressing a movable tile")
        if counter_region(moved) == counter0:
            raise Failure("the counter line looks as it did at 0 moves after a tile moved")

        # A tile that does not touch the blank stays put, and so does all else.
        blank = board.index(0)
        stuck = next(i for i in range(9) if i != blank and i not in neighbours(blank))
        log(f"  pressing tile {board[stuck]} in cell {stuck}, away from the blank in cell {blank}")
        press_client(disp, *cell_centre(stuck))
        time.sleep(0.5)
        after = wait_stable(grab)
        if after != moved:
            changed = cells.read_board(after)
            raise Failure(f"pressing a tile that cannot move changed the picture (board "
                          f"{board_text(changed)}, counter line "
                          f"{'changed' if counter_region(after) != counter_region(moved) else 'same'})")

        # NEW deals again and the counter goes back to 0.
        log("  pressing NEW")
        press_client(disp, 90, 206)
        wait_for(grab, lambda c: counter_region(c) == counter0, "the counter line to show 0 again after NEW")
        fresh = wait_stable(grab)
        if counter_region(fresh) != counter0:
            raise Failure("the counter line changed again after NEW")
        new_board = cells.read_board(fresh)
        log(f"  new deal: {board_text(new_board)}")
        check_deal(new_board, "after NEW")
        if new_board == board:
            raise Failure("NEW left the board as it was")

        close(disp, win, prog)


def close(disp, win, prog):
    """Closing the window ends the process with exit code 0."""
    disp.request_close(win)
    asked = time.monotonic()
    code = prog.wait(EXIT_LIMIT)
    if code is None:
        raise Failure(f"the process was still running {EXIT_LIMIT:.0f} s after the close "
                      f"request\n{prog.output()}")
    log(f"  closed: exit code {code}, {time.monotonic() - asked:.3f} s after the close request")
    if code != 0:
        raise Failure(f"exit code {code} after closing the window\n{prog.output()}")
