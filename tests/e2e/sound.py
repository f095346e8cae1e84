#!/usr/bin/env python3
"""What a player hears: the real program played on a virtual X display while
a sound server of our own (harness.pulse: PulseAudio with a null sink, on a
private runtime folder) records what reaches it.

    PYTHONPATH=CHECKOUT tests/e2e/sound.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/e2e/sound.py --wine PATH/Vorlani.exe --prefix WINEPREFIX

The board is read off the screen; NEW deals until the deal can be solved, and
the test solves it. In the recording, each stretch of play must hold what the
game plays for it: one click after the first move, matched against
media/clic.wav by normalised cross-correlation; nothing after a press on a
tile that cannot move; one click for each move towards the solution; the
win sound, matched against media/won.wav, once after the solving move;
nothing after a press once the board is solved, while NEW deals or while the
window closes. Then the same game once more with the server absent: it plays
on in silence and closes with exit code 0.

The Linux program also: when the server is killed under a running game
(while its output is open) and started again on the same socket, the next
move's click is heard, and the game says once, in its own words, that its
sound went away; and where there is nothing to play to (no server, no sound
card, or besides that a home folder it can't write) its standard error
stays empty. Run as root, the read-only home is nobody's, who runs a copy
of the program in the temporary folder (a build in a folder only root can
reach is out of nobody's reach); where nobody can't reach that either, the
case is skipped with a line that says so. tests/e2e/sound_server.py plays
the program against a server that comes and goes. Exits non-zero with a
message on the first thing that is wrong; prints where each sound was found
and its match.
"""

import array
import collections
import math
import operator
import os
import shutil
import stat
import sys
import tempfile
import time
import wave

from harness import MEDIA, programs, pulse
from harness.playthrough import (CLIENT_X, CLIENT_Y, TILE, Failure, board_text, cell_centre, check, check_slide, close,
                                 log, neighbours, wait_first_frame, wait_for, wait_stable)
from harness.programs import Run, grab_client

SOLVED = (1, 2, 3, 4, 5, 6, 7, 8, 0)
NEW_BUTTON = (90, 206)  # client position
QUIET = 200          # a sample at most this far from 0 is silence
MATCH = 0.9          # the least normalised cross-correlation that counts as the sound
EXACT = 0.995        # a probe matching this well has found its place
PROBE = 2048         # samples of a sound, from a quarter of its way in, that find where it lies
SEARCH = 2048        # how far the probe looks either side of an onset, in samples
GAP = int(0.05 * pulse.RATE)  # this much silence ends a sound that matched nothing


def distances():
    """{board: moves to the solved board} for every board that can be solved,
    by a breadth-first search from the solved one."""
    dist = {SOLVED: 0}
    frontier = [SOLVED]
    while frontier:
        following = []
        for board in frontier:
            blank = board.index(0)
            for cell in neighbours(blank):
                nxt = list(board)
                nxt[blank], nxt[cell] = nxt[cell], 0
                nxt = tuple(nxt)
                if nxt not in dist:
                    dist[nxt] = dist[board] + 1
                    following.append(nxt)
        frontier = following
    return dist


def slid(board, cell):
    """The board after the tile in `cell` slides into the blank."""
    out = list(board)
    blank = out.index(0)
    out[blank], out[cell] = out[cell], 0
    return tuple(out)


# The recording ---------------------------------------------------------------

def load_wav(path):
    with wave.open(path) as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, pulse.RATE):
            raise Failure(f"{path}: expected 16-bit mono at {pulse.RATE} Hz")
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def onset(samples, start=0):
    """The first sample from `start` on that is not silence, or None."""
    for i in range(start, len(samples)):
        if abs(samples[i]) > QUIET:
            return i
    return None


def dot(a, b):
    return sum(map(operator.mul, a, b))


def ncc(a, b):
    """Normalised cross-correlation of two runs of samples of one length: 1
    for the same shape at any loudness."""
    energy = dot(a, a) * dot(b, b)
    return dot(a, b) / math.sqrt(energy) if energy else 0.0


Match = collections.namedtuple("Match", "start score missing")


class Sound:
    """One of the game's sounds and how to find it in a recording. A sound
    may begin to sound a little late (a stream just opened can lose its first
    milliseconds), so it is found by a probe from a quarter of its way in,
    and matched from where it began to sound."""

    def __init__(self, name):
        self.name = name
        self.samples = load_wav(os.path.join(MEDIA, name))
        self.onset = onset(self.samples)
        self.anchor = len(self.samples) // 4
        self.probe = self.samples[self.anchor:self.anchor + PROBE]

    def match(self, recording, at, search=True):
        """The sound in `recording` that began to sound at `at`, if it is
        this one: where its first sample lies, its match there and how many
        of its first samples went unheard; None when it can't be placed.
        The probe is tried where an intact sound would put it first, then
        ever further either side (only there unless `search`)."""
        best, where = -2.0, None
        expected = at + self.anchor - self.onset
        for shift in range(2 * SEARCH + 1 if search else 1):
            i = expected + (shift + 1) // 2 * (1 if shift % 2 else -1)
            if i < 0 or i + len(self.probe) > len(recording):
                continue
            score = ncc(recording[i:i + len(self.probe)], self.probe)
            if score > best:
                best, where = score, i
            if score >= EXACT:
                break
        if where is None:
            return None
        start = where - self.anchor
        heard = max(at - start, 0)  # its first sample that was heard
        if start < 0 or start + len(self.samples) > len(recording):
            return None  # cut off by the recording's ends
        return Match(start, ncc(recording[start + heard:start + len(self.samples)], self.samples[heard:]),
                     max(heard - self.onset, 0))


class Heard:
    """One sound in the recording: what it matched (or None), where it began
    to sound, how much of its beginning went unheard, and its match against
    each of the game's sounds."""

    def __init__(self, what, at, missing, scores):
        self.what, self.at, self.missing, self.scores = what, at, missing, scores

    def describe(self, since):
        scores = ", ".join(f"{name} {score:.3f}" for name, score in self.scores.items())
        cut = f", its first {self.missing / pulse.RATE * 1000:.1f} ms not heard" if self.missing else ""
        return (f"{self.what or 'a sound that is neither'} at {self.at / pulse.RATE:.3f} s, "
                f"{(self.at - since) / pulse.RATE:.3f} s after the press{cut} (match: {scores})")


def sounds_in(recording, known):
    """Every sound in the recording, in order. A sound counts as one of
    `known` when it matches it well and no more than a quarter of it went
    unheard. Once one has matched, the others are only tried in the same
    place, for their scores."""
    found = []
    i = onset(recording)
    while i is not None:
        matches = {}
        for sound in known:
            placed = any(m and m.score >= MATCH for m in matches.values())
            matches[sound.name] = sound.match(recording, i, search=not placed)
        scores = {name: m.score if m else 0.0 for name, m in matches.items()}
        name = max(scores, key=scores.get)
        sound, m = next(s for s in known if s.name == name), matches[name]
        if m and m.score >= MATCH and m.missing <= len(sound.samples) // 4:
            found.append(Heard(name, i, m.missing, scores))
            end = m.start + len(sound.samples)
        else:
            found.append(Heard(None, i, 0, scores))
            end = i
            while end < len(recording) and any(abs(v) > QUIET for v in recording[end:end + GAP]):
                end += GAP
        i = onset(recording, max(end, i + 1))
    return found


# The game --------------------------------------------------------------------

class Stretch:
    """A stretch of the recording from one press (a sample position) to the
    next stretch, and what the game must play in it: `clicks` clicks and
    `wins` win sounds, nothing else. `presses` are where its presses began."""

    def __init__(self, label, at, clicks=0, wins=0):
        self.label, self.at, self.clicks, self.wins = label, at, clicks, wins
        self.presses = [at]

    def press_before(self, at):
        """Where the last press before `at` began (the stretch's start if none)."""
        return max([p for p in self.presses if p <= at], default=self.at)


class Player:
    """Plays one game of `target` to its solution and keeps the stretches."""

    def __init__(self, disp, cells, dist, recorder):
        self.disp, self.cells, self.dist, self.recorder = disp, cells, dist, recorder
        self.stretches = [Stretch("the start and the deals", 0)]

    def grab(self):
        return grab_client(self.disp)

    def board(self):
        return tuple(self.cells.read_board(wait_stable(self.grab)))

    def press(self, x, y, label=None, **expected):
        """Presses at client position (x, y), opening a stretch at the press
        when `label` names one."""
        self.disp.move_pointer(CLIENT_X + x, CLIENT_Y + y)
        time.sleep(0.2)
        if label:
            self.stretches.append(Stretch(label, self.recorder.samples(), **expected))
        else:
            self.stretches[-1].presses.append(self.recorder.samples())
        self.disp.xdotool("mousedown", 1)
        time.sleep(0.15)
        self.disp.xdotool("mouseup", 1)

    def move(self, board, cell, label=None, **expected):
        """Slides the tile in `cell` (opening a stretch when `label` names
        one) and checks that the board shows it."""
        before = self.grab()
        self.press(*cell_centre(cell), label, **expected)
        _, now = check_slide(self.cells, list(board), cell, before, self.grab, f"pressing tile {board[cell]}")
        return tuple(now)

    def towards_solution(self, board):
        """The cell whose tile slides one move closer to the solution."""
        blank = board.index(0)
        return next(c for c in neighbours(blank) if self.dist.get(slid(board, c), -1) == self.dist[board] - 1)

    def play(self, prog):
        win = wait_first_frame(self.disp, prog)
        board = self.board()
        deals = 1
        # A deal that can be solved, not in fewer than three moves.
        while self.dist.get(board, 0) < 3:
            if deals == 20:
                raise Failure("20 deals in a row could not be solved or were nearly solved")
            before = self.grab()
            self.press(*NEW_BUTTON)
            wait_for(self.grab, lambda c: c[:3 * TILE] != before[:3 * TILE], "NEW to deal again")
            board, deals = self.board(), deals + 1
        log(f"  deal {deals}: {board_text(board)}, {self.dist[board]} moves from solved")

        cell = self.towards_solution(board)
        board = self.move(board, cell, f"the move of tile {board[cell]}", clicks=1)
        time.sleep(1.5)

        blank = board.index(0)
        stuck = next(c for c in range(9) if c != blank and c not in neighbours(blank))
        self.press(*cell_centre(stuck), f"a press on tile {board[stuck]}, which cannot move")
        time.sleep(1.0)
        if self.board() != board:
            raise Failure(f"pressing tile {board[stuck]}, which cannot move, changed the board")

        moves = 0
        while self.dist[board] > 1:
            board = self.move(board, self.towards_solution(board),
                              None if moves else "the moves towards the solution")
            moves += 1
        self.stretches[-1].clicks = moves
        time.sleep(1.0)
        log(f"  {moves + 1} moves made; one from solved: {board_text(board)}")

        cell = self.towards_solution(board)
        board = self.move(board, cell, f"the solving move, tile {board[cell]}", wins=1)
        time.sleep(2.5)

        cell = neighbours(board.index(0))[0]
        self.press(*cell_centre(cell), f"a press on tile {board[cell]} of the solved board")
        time.sleep(1.0)
        if self.board() != SOLVED:
            raise Failure("a tile of the solved board moved")

        self.stretches.append(Stretch("closing the window", self.recorder.samples()))
        self.stretches[-1].presses = []
        close(self.disp, win, prog)


def heard_in_stretches(stretches, heard, length):
    """Logs what was heard in each stretch and raises Failure unless each
    holds what the game must have played there."""
    wrong = []
    after = {}  # each sound: seconds from the press before it
    for k, stretch in enumerate(stretches):
        end = stretches[k + 1].at if k + 1 < len(stretches) else length
        inside = [h for h in heard if stretch.at <= h.at < end]
        log(f"  {stretch.label} ({stretch.at / pulse.RATE:.3f} s to {end / pulse.RATE:.3f} s): "
            + (f"{len(inside)} sound(s)" if inside else "silence"))
        for h in inside:
            after[h] = (h.at - stretch.press_before(h.at)) / pulse.RATE
        for h in inside[:3] + ([] if len(inside) <= 4 else [None]) + inside[max(3, len(inside) - 1):]:
            log("    ..." if h is None else f"    {h.describe(stretch.press_before(h.at))}")
        got = [h.what for h in inside]
        want = ["clic.wav"] * stretch.clicks + ["won.wav"] * stretch.wins
        if got != want:
            wrong.append(f"{stretch.label}: heard {describe_list(got)}, expected {describe_list(want)}")
    for name in ("clic.wav", "won.wav"):
        these = [h for h in heard if h.what == name]
        if these:
            scores, delays = [h.scores[name] for h in these], [after[h] for h in these]
            missing = [h.missing / pulse.RATE * 1000 for h in these]
            log(f"  {name}: heard {len(these)} time(s), match {min(scores):.3f} to {max(scores):.3f}, "
                f"{min(delays):.3f} to {max(delays):.3f} s after its press, the first {min(missing):.1f} "
                f"to {max(missing):.1f} ms not heard")
    if wrong:
        raise Failure("; ".join(wrong))


def describe_list(names):
    if not names:
        return "nothing"
    counts = {}
    for n in names:
        counts[n or "sounds that are neither"] = counts.get(n or "sounds that are neither", 0) + 1
    return ", ".join(f"{count} x {name}" for name, count in counts.items())


def listened(disp, cells, target, server, dist, known):
    log("  with the sound server")
    recorder = pulse.Recorder(server)
    player = Player(disp, cells, dist, recorder)
    try:
        with Run(target, disp, env=server.client_env()) as prog:
            player.play(prog)
    finally:
        recording = recorder.stop()
    heard = sounds_in(recording, known)
    heard_in_stretches(player.stretches, heard, len(recording))


def without_server(disp, cells, target, server, dist, known):
    log("  with no sound server to be found")
    # Our own server still listens where the game cannot find it: nothing may
    # reach it.
    recorder = pulse.Recorder(server)
    try:
        with Run(target, disp, env=server.absent_env()) as prog:
            Player(disp, cells, dist, recorder).play(prog)
    finally:
        recording = recorder.stop()
    heard = sounds_in(recording, known)
    if heard:
        raise Failure("with no sound server to play to, our server heard "
                      + "; ".join(h.describe(0) for h in heard[:3]))
    log("  played on in silence")


SOUND_LOST = "vorlani: lost the sound output; the game plays on and tries it again at its next sound\n"


def after_a_restart(disp, cells, target, server, dist, known):
    """A move's click is heard; the server is killed and started again on
    the same socket while the game's output is still open (it closes a while
    after the last sound); the next move's click is heard too."""
    log("  the sound server killed and started again under a running game")
    with Run(target, disp, env=server.client_env()) as prog:
        win = wait_first_frame(disp, prog)
        for when in ("before", "after"):
            recorder = pulse.Recorder(server)
            player = Player(disp, cells, dist, recorder)
            try:
                board = player.board()
                player.move(board, neighbours(board.index(0))[0], f"a move {when} the restart", clicks=1)
                time.sleep(0.5)
                if when == "before":
                    server.restart()
            finally:
                recording = recorder.stop()
            heard_in_stretches(player.stretches, sounds_in(recording, known), len(recording))
        close(disp, win, prog)
        if prog.text() != SOUND_LOST:
            raise Failure(f"after its sound server went away the game said {prog.text()!r}, not {SOUND_LOST!r}")


NOBODY = 65534


def reachable_by_others(path):
    """Whether a user who is neither the owner nor in the group can read
    `path` and pass through every folder above it."""
    path = os.path.abspath(path)
    if not os.stat(path).st_mode & stat.S_IROTH:
        return False
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == os.path.dirname(folder):
            return True
        folder = os.path.dirname(folder)


def quiet(disp, cells, target, server):
    """Where there is nothing to play to, the game says nothing. A home
    folder that can't be written needs a user who isn't root, who could
    write it anyway: as root the game runs as nobody (Run gives that user a
    copy of the program where it can reach it)."""
    home = tempfile.mkdtemp(prefix="vorlani-home-")
    os.chmod(home, 0o555)
    as_root = os.geteuid() == 0
    unset = {"XDG_RUNTIME_DIR": None, "PULSE_SERVER": None, "PULSE_COOKIE": None}
    cases = [
        ("no sound server and no sound card", server.absent_env(), None),
        # The sound client looks for its settings and cookie in the home.
        ("a read-only home besides", dict(unset, HOME=home, PULSE_CLIENTCONFIG=server.client_conf),
         NOBODY if as_root else None),
    ]
    try:
        for label, env, as_user in cases:
            # Run gives another user a copy of the program in the run's own
            # folder, in the temporary folder, which that user must reach.
            if as_user is not None and not reachable_by_others(tempfile.gettempdir()):
                log(f"  {label}: skipped, as nobody can't reach the temporary folder {tempfile.gettempdir()}")
                continue
            with Run(target, disp, env=env, user=as_user) as prog:
                win = wait_first_frame(disp, prog)
                grab = lambda: grab_client(disp)  # noqa: E731
                before = wait_stable(grab)
                board = cells.read_board(before)
                mover = neighbours(board.index(0))[0]
                disp.press(CLIENT_X + cell_centre(mover)[0], CLIENT_Y + cell_centre(mover)[1])
                check_slide(cells, board, mover, before, grab, "a move")
                time.sleep(0.5)
                close(disp, win, prog)
                if prog.text():
                    raise Failure(f"with {label} the game wrote on standard error:\n{prog.text()}")
            log(f"  {label}: a move, then the close, and nothing on standard error")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    target = programs.target_from_command_line(__doc__)
    known = [Sound("clic.wav"), Sound("won.wav")]
    dist = distances()

    def body(disp, cells):
        try:
            server = pulse.Server()
        except RuntimeError as e:
            raise Failure(f"no sound server of our own: {e}")
        with server:
            listened(disp, cells, target, server, dist, known)
            without_server(disp, cells, target, server, dist, known)
            if not target.wine_prefix:
                after_a_restart(disp, cells, target, server, dist, known)
                quiet(disp, cells, target, server)

    return check(target, body)


if __name__ == "__main__":
    sys.exit(main())
