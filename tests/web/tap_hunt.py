#!/usr/bin/env python3
"""Hunts for lost taps: many short touch taps on an emulated phone, each
pressed soon after the one before it was lifted.

    tap_hunt.py [--site build/web] [--taps N] [--hold MS] [--gap MIN MAX] [--overlap] [--seed S]

The page runs on an emulated phone in headless Chromium and is tapped through
DevTools (Input.dispatchTouchEvent, as phone_test.py taps it) on two cells in
turn, a tile beside the gap and the gap, so that every tap slides a tile back
or forth. Each tap is held --hold ms (50); the next is sent a random --gap ms
(0 to 3) after the browser has answered the release. Chromium hands the page
a touch press with its next frame, so the page sees the press come 3 to 30 ms
after the release, half of them within 15. With --overlap each event is sent
without waiting for the answer to the one before: the browser then hands the
page a release together with the next press, most under a millisecond apart.

A script that runs before the page's own records, in the page's clock: the
touch and pointer events as the page gets them; each 10 ms pause the program
begins (its loop pauses only after a pass that found no button down, which is
also when it lets go of the lock that keeps one press to one move); when the
program runs (the page's timers and its task queue); and each frame that
changes which of the two cells is the gap.

A tap that should have moved a tile and didn't is lost, and is put down to
where it was lost: the browser never gave the page the whole tap; it was
pressed before the program's loop had seen no button down since the tap
before (so by the game's rules it is the same press, still held); the
program never saw the press (it did not run, or went on pausing, while the
finger was down); or it saw the release and the press and moved nothing.
Each lost tap is printed with its timeline. Exits non-zero if a tap was lost
other than by the game's rules.
"""

import argparse
import array
import bisect
import os
import random
import sys
import time

from pages import ROOT  # first: it puts the harness and web/ on the import path
import devtools  # noqa: E402
import serve  # noqa: E402
from browser_test import FIRST_FRAME_TIMEOUT, Game  # noqa: E402
from harness import MEDIA  # noqa: E402
from harness.playthrough import TILE, Cells, Failure, board_text, cell_centre, load_bmp, neighbours  # noqa: E402
from phone_test import PHONES, emulate, touch  # noqa: E402

BATCH = 200  # taps between two readings of the record
SOLVED = [1, 2, 3, 4, 5, 6, 7, 8, 0]

# Times are the page's performance.timeOrigin + performance.now(), in ms.
# The program's pause is the page's setTimeout of 10 ms; what runs the program
# is the page's timers and its MessagePort's messages.
RECORD = r"""
(() => {
  const rec = window.__tapHunt = {events: [], sleeps: [], slices: [], boards: [], cells: null, blank: null};
  const now = () => performance.timeOrigin + performance.now();
  for (const type of ['touchstart', 'touchend', 'touchcancel', 'pointerdown', 'pointerup', 'pointercancel',
                      'mousedown', 'mouseup', 'click'])
    window.addEventListener(type, e => rec.events.push([type, now(), e.buttons === undefined ? -1 : e.buttons]),
                            {capture: true, passive: true});
  const timed = (fn, kind) => function () {
    const start = now();
    try { return fn.apply(this, arguments); } finally {
      // A waiting program's turns while a finger is down are shorter than the clock's step.
      const end = now();
      if (end > start || kind >= 0) rec.slices.push(start, end, kind);
    }
  };
  const later = window.setTimeout;
  window.setTimeout = function (fn, ms, ...rest) {
    if (ms === 10) rec.sleeps.push(now());
    return later.call(window, typeof fn === 'function' ? timed(fn, ms) : fn, ms, ...rest);
  };
  const handler = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    configurable: true, get: handler.get,
    set(fn) { handler.set.call(this, typeof fn === 'function' ? timed(fn, -1) : fn); }});
  // A cell is the gap when it is all the gap's blue.
  const isGap = (image, x0, y0) => {
    for (let y = y0 + 4; y < y0 + 64; y += 8)
      for (let x = x0 + 4; x < x0 + 64; x += 8) {
        const i = (y * image.width + x) * 4, d = image.data;
        if (d[i] !== 0 || d[i + 1] !== 0 || d[i + 2] !== 255) return false;
      }
    return true;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    if (rec.cells) {
      const gap = rec.cells.findIndex(c => isGap(image, c[0], c[1]));
      if (gap !== rec.blank) {
        rec.blank = gap;
        rec.boards.push([now(), gap]);
      }
    }
    return put.apply(this, arguments);
  };
  rec.take = () => {
    const out = {events: rec.events, sleeps: rec.sleeps, slices: rec.slices, boards: rec.boards};
    rec.events = []; rec.sleeps = []; rec.slices = []; rec.boards = [];
    return out;
  };
})();
"""


def log(msg):
    print(msg, flush=True)


class Tap:
    def __init__(self, index, cell, sent_start, sent_end):
        self.index, self.cell = index, cell  # cell 0 or 1: which of the two
        self.sent_start, self.sent_end = sent_start, sent_end  # the page's clock
        self.seen = {}  # event type: [times]

    def first(self, kind):
        times = self.seen.get(kind)
        return times[0] if times else None


class Record:
    """What the page recorded, gathered over the run. slices holds the runs
    of the page's timers and task queue as (start, end, what): a timer's ms,
    or -1 for the task queue."""

    def __init__(self):
        self.events, self.sleeps, self.boards = [], [], []
        self.runs = array.array("d")

    def add(self, part):
        self.events += part["events"]
        self.sleeps += part["sleeps"]
        self.runs.extend(part["slices"])
        self.boards += part["boards"]

    @property
    def slices(self):
        r = self.runs
        return ((r[i], r[i + 1], r[i + 2]) for i in range(0, len(r), 3))


def clock_offset(page):
    """The page's clock minus this one, in ms, to within the round trip."""
    best = None
    for _ in range(5):
        before = time.time() * 1000
        theirs = page.evaluate("performance.timeOrigin + performance.now()")
        after = time.time() * 1000
        if best is None or after - before < best[0]:
            best = (after - before, theirs - (before + after) / 2)
    return best[1]


def pick_cells(board):
    """The gap and a tile beside it, such that neither board is the solved one."""
    gap = board.index(0)
    for tile in neighbours(gap):
        moved = list(board)
        moved[gap], moved[tile] = board[tile], 0
        if moved != SOLVED:
            return tile, gap
    raise Failure(f"every tile beside the gap of {board_text(board)} solves the board")


def send_touch(page, kind, points, overlap):
    """One touch event; with overlap, without waiting for the browser's answer."""
    if not overlap:
        touch(page, kind, points)
        return
    page.post("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
        {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})


def run_taps(page, points, count, hold, gaps, overlap, rng, record):
    """Taps the two points in turn, the first on points[0]. Returns the taps."""
    taps = []
    offset = clock_offset(page)
    next_at = 0.0
    for i in range(count):
        if i and i % BATCH == 0:
            time.sleep(0.2)  # the last tap's events in, and the program back at rest
            record.add(page.evaluate("__tapHunt.take()"))
            offset = clock_offset(page)
            log(f"  {i} taps sent")
            next_at = 0.0
        x, y = points[i % 2]
        gap = rng.uniform(*gaps)
        wait = next_at - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        start = time.time() * 1000
        pressed = time.monotonic()
        send_touch(page, "touchStart", [(x, y)], overlap)
        page.pump()  # the answers and events so far, while the tap is held
        time.sleep(max(0.0, pressed + hold / 1000 - time.monotonic()))
        end = time.time() * 1000
        released = time.monotonic()
        send_touch(page, "touchEnd", [], overlap)
        next_at = (released if overlap else time.monotonic()) + gap / 1000
        taps.append(Tap(i, i % 2, start + offset, end + offset))
    time.sleep(0.5)
    record.add(page.evaluate("__tapHunt.take()"))
    return taps


def attach_events(taps, record):
    """Each touch and pointer event to its tap: in order when there is one of
    the kind for every tap, else to the last tap sent before it."""
    kinds = {}
    for kind, at, _ in record.events:
        if kind not in ("mousedown", "mouseup", "click"):
            kinds.setdefault(kind, []).append(at)
    starts = [t.sent_start for t in taps]
    ends = [t.sent_end for t in taps]
    slack = 5.0  # the two clocks agree to within the round trip of reading them
    for kind, times in kinds.items():
        sent = starts if kind in ("touchstart", "pointerdown") else ends
        for n, at in enumerate(times):
            i = n if len(times) == len(taps) else bisect.bisect_right(sent, at + slack) - 1
            if i >= 0:
                taps[i].seen.setdefault(kind, []).append(at)


def between(times, low, high):
    return bisect.bisect_right(times, high) - bisect.bisect_right(times, low)


def ran(runs, run_starts, low, high):
    """Whether the program ran between the two times: a run of the page's
    timers or task queue of 0.1 ms or more (a waiting program's turns are
    shorter)."""
    for start, end in runs[bisect.bisect_right(run_starts, low):]:
        if start >= high:
            return False
        if end - start >= 0.1:
            return True
    return False


def moved(boards, first, limit, cell):
    """When a frame from boards[first] on, up to `limit`, showed the gap in the cell."""
    for at, gap in boards[first:first + 50]:
        if at > limit:
            break
        if gap == cell:
            return at
    return None


CAUSES = {
    "browser": "the browser never gave the page the whole tap",
    "rules": ("pressed before the program's loop had seen no button down since the tap before: "
              "by the game's rules the same press"),
    "unseen": "the program never saw the press: it did not run, or went on pausing, while the finger was down",
    "ignored": "the program saw the release before it and the press, and moved nothing",
}


def analyse(taps, record):
    """For each tap: whether it should have moved a tile, whether it did, and if not, why."""
    attach_events(taps, record)
    sleeps = sorted(record.sleeps)
    runs = sorted((s, e) for s, e, _ in record.slices)
    run_starts = [s for s, _ in runs]
    boards = sorted(record.boards)
    board_times = [b[0] for b in boards]
    results = []
    for i, tap in enumerate(taps):
        down, up = tap.first("pointerdown"), tap.first("pointerup")
        r = {"tap": tap, "down": down, "up": up, "lost": None}
        press_at = down if down is not None else tap.sent_start
        k = bisect.bisect_right(board_times, press_at) - 1
        r["expected"] = (boards[k][1] if k >= 0 else 1) != tap.cell  # the gap starts in the second cell
        following = taps[i + 1] if i + 1 < len(taps) else None
        limit = (following.first("pointerdown") or following.sent_start) if following else press_at + 1000
        r["moved"] = moved(boards, k + 1, limit, tap.cell)
        prev_up = taps[i - 1].first("pointerup") if i else None
        r["prev_up"] = prev_up
        if prev_up is not None:
            # How long the program waited for its turn across the release.
            j = bisect.bisect_right(run_starts, prev_up)
            if 0 < j < len(runs):
                r["turn_wait"] = runs[j][0] - runs[j - 1][1]
            j = bisect.bisect_right(sleeps, prev_up)
            if j < len(sleeps):
                r["release_seen_after"] = sleeps[j] - prev_up
            if down is not None:
                r["gap"] = down - prev_up
                r["released_seen"] = between(sleeps, prev_up, down) > 0
        if r["expected"] and not r["moved"]:
            if down is None or up is None or "pointercancel" in tap.seen:
                r["lost"] = "browser"
            elif r.get("released_seen") is False:
                r["lost"] = "rules"
            elif between(sleeps, down + 12, up) > 0 or not ran(runs, run_starts, down, up):
                r["lost"] = "unseen"
            else:
                r["lost"] = "ignored"
        results.append(r)
    return results


def timeline(r, record):
    """What the page recorded around a lost tap, in ms from its press."""
    tap = r["tap"]
    zero = r["down"] or tap.sent_start
    low, high = (r["prev_up"] or zero) - 25, (r["up"] or zero + 60) + 5
    rows = [(at, kind) for kind, at, _ in record.events]
    rows += [(at, "the program's loop saw no button down and pauses 10 ms") for at in record.sleeps]
    # The turns a pausing program's wait takes while a finger is down are a
    # few microseconds each: only the program's own runs are shown.
    rows += [(s, f"the program runs ({'its turn' if kind < 0 else f'its {kind:g} ms timer'}) until {e - zero:+.1f}")
             for s, e, kind in record.slices if e - s >= 0.1]
    rows += [(at, "a frame shows the gap in the " + ("tapped cell" if gap == tap.cell else "other cell"))
             for at, gap in record.boards]
    return [f"      {at - zero:+7.1f} ms  {what}" for at, what in sorted(rows) if low <= at <= high]


def spread(values):
    v = sorted(values)
    at = lambda p: v[min(len(v) - 1, int(len(v) * p))]  # noqa: E731
    return f"median {at(0.5):.1f} ms, 99th percentile {at(0.99):.1f}, 99.9th {at(0.999):.1f}, most {v[-1]:.1f}"


def report(results, record, hold):
    lost = [r for r in results if r["lost"]]
    expected = sum(1 for r in results if r["expected"])
    log(f"taps sent: {len(results)}, held {hold:g} ms; {expected} should have moved a tile "
        f"(the other {len(results) - expected} pressed the gap, the tap before them having been lost)")
    close = [r for r in results if "gap" in r]
    log("  by how long after the tap before was lifted it was pressed (pointerup to pointerdown, as the page "
        "saw them):")
    for low, high in ((0, 5), (5, 10), (10, 15), (15, 20), (20, 30), (30, None)):
        group = [r for r in close if r["gap"] >= low and (high is None or r["gap"] < high)]
        if group:
            unseen = sum(1 for r in group if not r["released_seen"])
            log(f"    {low:>2}-{high if high else '':<3} ms: {len(group):>6} taps, {unseen:>3} of them pressed before "
                f"the program's loop saw the release, {sum(1 for r in group if r['lost']):>3} lost")
    if close:
        log(f"  that gap: least {min(r['gap'] for r in close):.1f} ms, {spread(r['gap'] for r in close)}")
    after = [r["release_seen_after"] for r in results if "release_seen_after" in r]
    if after:
        log(f"  from a release to the program's loop seeing no button down: {spread(after)}")
        log(f"  its wait for that turn (from handing the browser its turn to getting it): "
            f"{spread(r['turn_wait'] for r in results if 'turn_wait' in r)}")
    log(f"taps lost: {len(lost)}")
    for cause, text in CAUSES.items():
        n = sum(1 for r in lost if r["lost"] == cause)
        if n:
            log(f"  {n}: {text}")
    for r in lost:
        log(f"  tap {r['tap'].index}, pressed {r.get('gap', float('nan')):.1f} ms after the tap before was lifted: "
            f"{CAUSES[r['lost']]}")
        for line in timeline(r, record):
            log(line)
    return lost


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--taps", type=int, default=1000)
    ap.add_argument("--hold", type=float, default=50.0, help="how long each tap is held, ms")
    ap.add_argument("--gap", type=float, nargs=2, default=(0.0, 3.0), metavar=("MIN", "MAX"),
                    help="the wait before the next press, ms (0 to 3)")
    ap.add_argument("--overlap", action="store_true",
                    help="send each touch event without waiting for the browser's answer to the one before "
                         "(the gap then counts from sending the release); by default the next press is sent "
                         "the gap after the browser has answered the release, as phone_test.py taps")
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    try:
        if not os.path.isfile(os.path.join(args.site, "index.html")):
            raise Failure(f"no index.html in {args.site} (scripts/web builds the site)")
        cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
        with serve.Server(args.site) as server, devtools.Chromium() as browser:
            phone = PHONES[0]
            page = browser.new_page(RECORD)
            emulate(page, *phone[:3], True)
            page.navigate(server.url)
            page.wait_for("document.querySelector('canvas') !== null", FIRST_FRAME_TIMEOUT, "the canvas")
            game = Game(page)
            game.locate()
            board = cells.read_board(game.wait_stable())
            tile, gap = pick_cells(board)
            log(f"the page at {server.url} on a {phone[0]}x{phone[1]} phone at {phone[2]}; deal "
                f"{board_text(board)}; tapping cell {tile} and the gap in cell {gap} in turn, seed {seed}")
            page.evaluate("__tapHunt.cells = %s" % [[c % 3 * TILE, c // 3 * TILE] for c in (tile, gap)])
            page.evaluate("__tapHunt.take()")
            record = Record()
            points = [game.page_point(*cell_centre(c)) for c in (tile, gap)]
            started = time.monotonic()
            taps = run_taps(page, points, args.taps, args.hold, args.gap, args.overlap, rng, record)
            log(f"  {args.taps} taps in {time.monotonic() - started:.0f} s")
            lost = report(analyse(taps, record), record, args.hold)
            problems = page.problems()
            if problems:
                raise Failure("the console shows: " + "; ".join(f"{k}: {t}" for k, t in problems))
            page.close()
    except (Failure, devtools.DevToolsError) as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    faults = [r for r in lost if r["lost"] != "rules"]
    if faults:
        print(f"FAIL: {len(faults)} of {args.taps} taps lost other than by the game's rules", file=sys.stderr,
              flush=True)
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
