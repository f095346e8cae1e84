#!/usr/bin/env python3
"""The Linux program's sound output while its sound server comes and goes:
our own PulseAudio (harness.pulse, a null sink, recorded), a fresh game on a
virtual X display for each case.

    PYTHONPATH=CHECKOUT tests/e2e/sound_server.py --linux PATH/vorlani [--restarts N] [CASE ...]

The cases (all by default):
  restarts  the server killed and started again N times (10 by default, the
            soak 100) under one running game, each time while its output is
            open, and a move after each: every click heard, and the game's
            threads and open files after each as many as after its first
            sound (a lost output closed, not kept); once the output has been
            idle again, as many as at rest after the first sound.
  idle      once a click has played and the output stayed idle, SDL's audio
            thread is gone (nothing of ours wakes to feed silence); the next
            move's click is heard.
  down      the server's socket there but the server down at the first sound
            (SDL falls back to another driver); the server starts; the first
            move a second later is heard.
  none      no server and no socket at the first sound; a server starts
            there; the first move a second later is heard.
  hangs     the server stopped (it takes connections, answers nothing) at
            the first sound: the moves show, and the window closes promptly
            with exit code 0.
In each, standard error holds nothing but the game's own line when its
output is lost, at most once a restart. Exits non-zero with a message on the
first thing that is wrong.
"""

import argparse
import os
import sys
import time

import sound
from harness import pulse
from harness.playthrough import (CLIENT_X, CLIENT_Y, Failure, cell_centre, check, check_slide, close, log, neighbours,
                                 wait_first_frame, wait_stable)
from harness.programs import Run, Target, grab_client

AUDIO_THREAD = "SDLAudio"  # SDL names an open device's thread SDLAudioP<n>
IDLE_S = 2.0               # how long the game's output stays open after its last sound
RETRY_S = 1.0              # how often at most it tries an output that failed
END_S = 5.0                # the end waits for the sound output at most a second
SETTLE_S = 1.0             # how long a count may take to come back (less than the output's idle time)


def threads(pid):
    """The names of the process's threads, sorted."""
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            continue
    return sorted(names)


def counts(pid):
    """(threads' names, number of open files) of the process."""
    return threads(pid), len(os.listdir(f"/proc/{pid}/fd"))


def describe(c):
    return f"{len(c[0])} threads ({', '.join(c[0])}) and {c[1]} open files"


def settled(pid, want, timeout=SETTLE_S):
    """The process's counts once they equal `want`, or as they are after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        now = counts(pid)
        if now == want or time.monotonic() > deadline:
            return now
        time.sleep(0.05)


def at_rest(pid, timeout=IDLE_S + 3.0):
    """Waits until the output has closed (no audio thread of SDL's); the counts then."""
    deadline = time.monotonic() + timeout
    while any(t.startswith(AUDIO_THREAD) for t in threads(pid)):
        if time.monotonic() > deadline:
            raise Failure(f"the output is still open {timeout:.0f} s after its last sound: {describe(counts(pid))}")
        time.sleep(0.05)
    time.sleep(0.2)  # the close's last steps
    return counts(pid)


class Game:
    """A running game and the moves made in it."""

    def __init__(self, disp, cells, prog, known):
        self.disp, self.cells, self.prog, self.known = disp, cells, prog, known
        self.win = wait_first_frame(disp, prog)

    def move(self):
        """Slides a tile next to the blank; where the press began, time.monotonic()."""
        grab = lambda: grab_client(self.disp)  # noqa: E731
        before = wait_stable(grab)
        board = self.cells.read_board(before)
        mover = neighbours(board.index(0))[0]
        self.disp.press(CLIENT_X + cell_centre(mover)[0], CLIENT_Y + cell_centre(mover)[1])
        check_slide(self.cells, board, mover, before, grab, "a move")

    def heard_move(self, server, what, listen=0.6):
        """A move while `server` records: fails unless its one click is heard."""
        recorder = pulse.Recorder(server)
        try:
            self.move()
            time.sleep(listen)
        finally:
            recording = recorder.stop()
        heard = sound.sounds_in(recording, self.known)
        got = [h.what for h in heard]
        if got != ["clic.wav"]:
            raise Failure(f"{what}: heard {sound.describe_list(got)}, expected one click"
                          + "".join(f"; {h.describe(0)}" for h in heard[:3]))

    def close(self, restarts=0):
        """Closes the window; fails on anything on standard error beyond one
        line for a lost output each restart."""
        close(self.disp, self.win, self.prog)
        text = self.prog.text()
        lines = text.splitlines(keepends=True)
        if any(line != sound.SOUND_LOST for line in lines) or len(lines) > restarts:
            raise Failure(f"the game wrote on standard error (at most {restarts} x {sound.SOUND_LOST!r} expected):\n"
                          + text[-2000:])
        return len(lines)


def restarts(disp, cells, target, server, known, count):
    log(f"  the sound server restarted {count} times under a running game")
    with Run(target, disp, env=server.client_env()) as prog:
        game = Game(disp, cells, prog, known)
        pid = prog.proc.pid
        game.heard_move(server, "the first move")
        rest = at_rest(pid)
        game.heard_move(server, "a move after the output closed")
        played = settled(pid, None, 0)
        log(f"  after a sound: {describe(played)}; at rest: {describe(rest)}")
        for n in range(1, count + 1):
            server.restart()
            game.heard_move(server, f"the move after restart {n} of {count}")
            now = settled(pid, played)
            if now != played:
                raise Failure(f"after restart {n} of {count} and its click the game has {describe(now)}, "
                              f"where after its first sound it had {describe(played)}")
            if n % 10 == 0:
                log(f"  restart {n}: the click heard, {describe(now)}")
        now = at_rest(pid)
        if now != rest:
            raise Failure(f"at rest after {count} restarts the game has {describe(now)}, where at rest after its "
                          f"first sound it had {describe(rest)}")
        said = game.close(count)
    log(f"  {count} restarts, each click heard; the counts as after the first sound; "
        f"the loss said {said} time(s) and nothing else on standard error")


def idle(disp, cells, target, server, known):
    log("  a click, then the output idle")
    with Run(target, disp, env=server.client_env()) as prog:
        game = Game(disp, cells, prog, known)
        game.heard_move(server, "the first move")
        at_rest(prog.proc.pid)
        game.heard_move(server, "the move after the output closed")
        game.close()
    log(f"  the output closed within {IDLE_S + 3.0:.0f} s of the click; the next click heard; "
        "nothing on standard error")


def comes_later(disp, cells, target, server, known, socket_too):
    what = "no sound server at all" if socket_too else "the sound server down (its socket there)"
    log(f"  {what} at the first sound, then started")
    server.kill(socket_too=socket_too)
    with Run(target, disp, env=server.client_env()) as prog:
        game = Game(disp, cells, prog, known)
        game.move()  # in silence: nothing to play to
        tried = time.monotonic()
        time.sleep(0.5)
        server.start()
        time.sleep(max(0.0, tried + RETRY_S + 0.2 - time.monotonic()))
        game.heard_move(server, f"the first move after the server started, with {what} at the first sound")
        names = threads(prog.proc.pid)
        if not any(t.startswith(AUDIO_THREAD) for t in names):
            raise Failure(f"the click was heard but no output is open: {', '.join(names)}")
        game.close()
    log("  the first move after the server started was heard; nothing on standard error")


def hangs(disp, cells, target, server, known):
    log("  the sound server hangs at the first sound (stopped: its socket takes connections, nothing answers)")
    server.freeze()
    with Run(target, disp, env=server.client_env()) as prog:
        game = Game(disp, cells, prog, known)
        game.move()  # the move shows: the frame doesn't wait for the sound
        game.move()
        disp.request_close(game.win)
        code = prog.wait(END_S)
        if code is None:
            raise Failure(f"with a sound server that hangs the game still runs {END_S:.0f} s after the close request")
        if code != 0 or prog.text():
            raise Failure(f"with a sound server that hangs the game ended with code {code} and wrote {prog.text()!r}")
    server.freeze(False)
    log(f"  two moves shown, the window closed within {END_S:.0f} s, exit code 0, nothing on standard error")


CASES = ("restarts", "idle", "down", "none", "hangs")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--linux", required=True, help="the program")
    ap.add_argument("--restarts", type=int, default=10, help="server restarts in the restarts case")
    ap.add_argument("cases", nargs="*", metavar="CASE", help=f"the cases to run: {', '.join(CASES)} (all)")
    args = ap.parse_args()
    wrong = [c for c in args.cases if c not in CASES]
    if wrong:
        ap.error(f"no case {', '.join(wrong)}: the cases are {', '.join(CASES)}")
    target = Target.linux(args.linux)
    known = [sound.Sound("clic.wav"), sound.Sound("won.wav")]

    def body(disp, cells):
        for case in args.cases or CASES:
            try:
                server = pulse.Server()
            except RuntimeError as e:
                raise Failure(f"no sound server of our own: {e}")
            with server:
                if case == "restarts":
                    restarts(disp, cells, target, server, known, args.restarts)
                elif case == "idle":
                    idle(disp, cells, target, server, known)
                elif case == "hangs":
                    hangs(disp, cells, target, server, known)
                else:
                    comes_later(disp, cells, target, server, known, socket_too=case == "none")

    return check(target, body)


if __name__ == "__main__":
    sys.exit(main())
