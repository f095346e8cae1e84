#!/usr/bin/env python3
"""The real program as a player's desktop has it.

    PYTHONPATH=CHECKOUT tests/e2e/desktop.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/e2e/desktop.py --wine PATH/Vorlani.exe --prefix MANAGED_WINEPREFIX

Both programs, under Debian's openbox on a 1280x800 screen: the client area
lies where Windows puts it, the window manager is told the window can be
moved and closed but not sized, minimized or maximized, the window manager
allows it to be moved and closed and neither sized nor maximized, and its
close ends the process with exit code 0. Under Wine the prefix must let Wine's X11
driver be managed (python3 -m harness.wine --prepare PREFIX --managed).

The Linux program also: five launches in a row deal five different first
boards (the deal is seeded from the machine's clock), and at VORLANI_SCALE=2
it shows every pixel twice as large each way and is played at that size;
so it does, asked for nothing, where the X resources say Xft.dpi is 192.
Exits non-zero with a message on the first thing that is wrong.
"""

import subprocess
import sys
import time

from harness import programs
from harness.playthrough import (EXIT_LIMIT, FIRST_FRAME_TIMEOUT, TILE, Failure, board_text, cell_centre, check,
                                 check_deal, log, neighbours, wait_window)
from harness.programs import BLUE, CLIENT_H, CLIENT_W, FRAME_X, FRAME_Y, WINDOW_H, WINDOW_W, Run

SCREEN_W, SCREEN_H = 1280, 800
# _MOTIF_WM_HINTS of a window with a caption, a system menu and a close box
# and nothing else: flags (functions, decorations), functions (move, close),
# decorations (border, title, menu).
MOTIF_HINTS = [0x3, 0x24, 0x1A]
# What openbox makes of those hints and the fixed size, in _NET_WM_ALLOWED_ACTIONS,
# the same for the exe under Wine as for the Linux program: moved and closed,
# never sized or maximized. For both it still allows minimizing (no hint takes
# a button away under openbox), and so draws the maximize button beside the
# minimize one, doing nothing: it keeps the place of a button that lies
# between a shown one and the title.
ALLOWED = {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}
NOT_ALLOWED = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
# WM_NORMAL_HINTS: PPosition | PMinSize | PMaxSize | PWinGravity, static gravity.
P_POSITION, P_MIN_SIZE, P_MAX_SIZE, P_WIN_GRAVITY = 1 << 2, 1 << 4, 1 << 5, 1 << 9
STATIC_GRAVITY = 10
LAUNCHES = 5


def client_origin(scale=1):
    """Where the client area of the centred window lies on the screen, in
    screen pixels, when the program sees a screen `scale` times smaller."""
    x = ((SCREEN_W // scale) - WINDOW_W) // 2 + FRAME_X
    y = ((SCREEN_H // scale) - WINDOW_H) // 2 + FRAME_Y
    return x * scale, y * scale


def grab(disp, origin, scale=1):
    """The client area as the program drew it: one sample per program pixel."""
    rows = disp.grab(origin[0], origin[1], CLIENT_W * scale, CLIENT_H * scale)
    if scale == 1:
        return rows
    out = []
    for y in range(CLIENT_H):
        row = rows[y * scale]
        out.append(b"".join(row[x * scale * 3:x * scale * 3 + 3] for x in range(CLIENT_W)))
    return out


def exactly_enlarged(disp, origin, scale):
    """Whether every scale-by-scale block of the client area is one colour."""
    rows = disp.grab(origin[0], origin[1], CLIENT_W * scale, CLIENT_H * scale)
    for y in range(0, CLIENT_H * scale, scale):
        first = rows[y]
        for x in range(0, CLIENT_W * scale * 3, scale * 3):
            if first[x:x + scale * 3] != first[x:x + 3] * scale:
                return False
        if any(rows[y + k] != first for k in range(1, scale)):
            return False
    return True


def wait_board(disp, cells, origin, scale=1, differs_from=None):
    """The board once a frame is up and stays still, read off the screen."""
    deadline = time.monotonic() + FIRST_FRAME_TIMEOUT
    last = None
    while True:
        shot = grab(disp, origin, scale)
        blue = bytes(BLUE) in shot[CLIENT_H - 2]
        if blue and shot == last and (differs_from is None or shot[:3 * TILE] != differs_from[:3 * TILE]):
            return shot, cells.read_board(shot)
        if time.monotonic() > deadline:
            raise Failure("no steady frame in the client area")
        last = shot
        time.sleep(0.1)


def close_by_window_manager(disp, prog):
    """The window manager's close (what its close box does), by the desktop's
    own request for it, and the process's exit code."""
    subprocess.run(["wmctrl", "-c", programs.TITLE], env=disp.env, check=True)
    code = prog.wait(EXIT_LIMIT)
    if code is None:
        raise Failure(f"the process still runs {EXIT_LIMIT:.0f} s after the window manager's close")
    if code != 0:
        raise Failure(f"exit code {code} after the window manager's close\n{prog.output()}")
    return code


def under_window_manager(disp, target):
    wm = subprocess.Popen(["openbox"], env=disp.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        with Run(target, disp) as prog:
            win, (x, y, w, h, _) = wait_window(disp, prog, managed=True)
            log(f"  under openbox: client window {w}x{h} at ({x}, {y})")
            if (x, y, w, h) != (*client_origin(), CLIENT_W, CLIENT_H):
                raise Failure(f"the client area is {w}x{h} at ({x}, {y}); Windows puts the "
                              f"{CLIENT_W}x{CLIENT_H} client at {client_origin()}")
            allowed = set(disp.atom_names(disp.property(win, "_NET_WM_ALLOWED_ACTIONS") or []))
            log(f"  _NET_WM_ALLOWED_ACTIONS {' '.join(sorted(allowed))}")
            if not ALLOWED <= allowed or allowed & NOT_ALLOWED:
                raise Failure(f"the window manager allows {sorted(allowed)}: it should allow {sorted(ALLOWED)} and "
                              f"none of {sorted(NOT_ALLOWED)}")
            motif = disp.property(win, "_MOTIF_WM_HINTS")
            log(f"  _MOTIF_WM_HINTS {[hex(v) for v in motif or []]}")
            if not motif or motif[:3] != MOTIF_HINTS:
                raise Failure(f"_MOTIF_WM_HINTS {motif}; expected {MOTIF_HINTS} (move and close; border, "
                              f"title and menu)")
            normal = disp.property(win, "WM_NORMAL_HINTS")
            if not normal or len(normal) < 18:
                raise Failure(f"WM_NORMAL_HINTS {normal}")
            flags, min_size, max_size, gravity = normal[0], normal[5:7], normal[7:9], normal[17]
            log(f"  WM_NORMAL_HINTS flags 0x{flags:x}, min {min_size}, max {max_size}, gravity {gravity}")
            wanted = P_POSITION | P_MIN_SIZE | P_MAX_SIZE | P_WIN_GRAVITY
            if flags & wanted != wanted or min_size != [CLIENT_W, CLIENT_H] or max_size != min_size \
                    or gravity != STATIC_GRAVITY:
                raise Failure("WM_NORMAL_HINTS should give a program-specified position, a fixed "
                              f"{CLIENT_W}x{CLIENT_H} size and static gravity")
            code = close_by_window_manager(disp, prog)
            log(f"  the window manager's close: exit code {code}")
    finally:
        wm.terminate()
        wm.wait()


def different_deals(disp, cells, target):
    deals = []
    for _ in range(LAUNCHES):
        with Run(target, disp) as prog:
            wait_window(disp, prog, managed=False)
            _, board = wait_board(disp, cells, client_origin())
            check_deal(board, "first frame")
            deals.append(board_text(board))
            disp.request_close(disp.find_window(programs.TITLE)[0])
            if prog.wait(EXIT_LIMIT) != 0:
                raise Failure(f"a close did not end the program with exit code 0\n{prog.output()}")
    log(f"  first deals of {LAUNCHES} launches: " + "; ".join(deals))
    if len(set(deals)) != LAUNCHES:
        raise Failure(f"{LAUNCHES} launches dealt only {len(set(deals))} different first boards")


def at_scale_two(disp, cells, target):
    scale = 2
    origin = client_origin(scale)
    with Run(target, disp, env={"VORLANI_SCALE": str(scale)}) as prog:
        win, (x, y, w, h, _) = wait_window(disp, prog, managed=False)
        log(f"  VORLANI_SCALE=2: window {w}x{h} at ({x}, {y})")
        if (x, y, w, h) != (*origin, CLIENT_W * scale, CLIENT_H * scale):
            raise Failure(f"at scale 2 the window is {w}x{h} at ({x}, {y}); expected "
                          f"{CLIENT_W * scale}x{CLIENT_H * scale} at {origin}")
        shot, board = wait_board(disp, cells, origin, scale)
        check_deal(board, "first frame at scale 2")
        if not exactly_enlarged(disp, origin, scale):
            raise Failure("at scale 2 the pixels are not each shown as an exact 2x2 block")
        log(f"  first deal read at twice the size: {board_text(board)}")

        blank = board.index(0)
        mover = neighbours(blank)[0]
        x, y = cell_centre(mover)
        disp.press(origin[0] + x * scale, origin[1] + y * scale)
        expected = list(board)
        expected[blank], expected[mover] = board[mover], 0
        moved, board = wait_board(disp, cells, origin, scale, differs_from=shot)
        if board != expected:
            raise Failure(f"at scale 2 expected {board_text(expected)} after the move, read {board_text(board)}")
        log(f"  after a move: {board_text(board)}")

        counter_rows = slice(216, CLIENT_H)
        disp.press(origin[0] + 90 * scale, origin[1] + 206 * scale)
        deadline = time.monotonic() + 3
        while grab(disp, origin, scale)[counter_rows] != shot[counter_rows]:
            if time.monotonic() > deadline:
                raise Failure("at scale 2 NEW did not set the counter line back to 0")
            time.sleep(0.05)
        log("  NEW: the counter shows 0 again")
        disp.request_close(win)
        if prog.wait(EXIT_LIMIT) != 0:
            raise Failure(f"at scale 2 the close did not end the program with exit code 0\n{prog.output()}")


def at_the_desktops_dpi(disp, target):
    """With no scale asked for, 192 dpi in the X resources (Xft.dpi) doubles the window."""
    scale = 2
    origin = client_origin(scale)
    set_resources = ["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER"]
    subprocess.run(set_resources + ["Xft.antialias:\t1\nXft.dpi:\t192\n"], env=disp.env, check=True)
    try:
        with Run(target, disp) as prog:
            win, (x, y, w, h, _) = wait_window(disp, prog, managed=False)
            log(f"  Xft.dpi 192: window {w}x{h} at ({x}, {y})")
            if (x, y, w, h) != (*origin, CLIENT_W * scale, CLIENT_H * scale):
                raise Failure(f"at Xft.dpi 192 the window is {w}x{h} at ({x}, {y}); expected "
                              f"{CLIENT_W * scale}x{CLIENT_H * scale} at {origin}")
            disp.request_close(win)
            if prog.wait(EXIT_LIMIT) != 0:
                raise Failure(f"at Xft.dpi 192 the close did not end the program with exit code 0\n{prog.output()}")
    finally:
        subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"], env=disp.env, check=True)


def main():
    target = programs.target_from_command_line(__doc__)

    def body(disp, cells):
        under_window_manager(disp, target)
        if not target.wine_prefix:
            different_deals(disp, cells, target)
            at_scale_two(disp, cells, target)
            at_the_desktops_dpi(disp, target)

    return check(target, body, screen=(SCREEN_W, SCREEN_H))


if __name__ == "__main__":
    sys.exit(main())
