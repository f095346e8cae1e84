#!/usr/bin/env python3
"""The page in one browser engine: Chromium (DevTools), Firefox (WebDriver
BiDi) or WebKitGTK (WebDriver).

    engines_test.py --engine chromium|firefox|webkit [--site build/web] [--decoded build/web-cmake/web/media]

What each engine must do as Chromium does:
- at device pixel ratios 1, 2 and 3, the first frame on the canvas is the
  game's picture enlarged by a whole factor, every game pixel a sharp square,
  and pixel for pixel Chromium's at the same ratio (its board's cells in the
  other deal's places); the hint says to click;
- a game played through to the win: each press slides its tile, the win
  hands won.wav to Web Audio, and NEW deals again;
- the program gets the build's waves byte for byte, and a test sound of
  16-bit extremes (wave_of.py, packed by pack_sound.py) comes back as it went;
- after one visit, with the server gone, the page plays from its offline copy;
- opened as a file, it says in one line that it must be served, and shows
  nothing else;
- without its tile picture, or with it damaged, it says so in one line.

Pages are served by web/serve.py with the tests' watch script put at the top
of the page (WebDriver can't run a script before the page's own), so every
engine is watched the same way: what the canvas and Web Audio are handed,
and what the console says. Exits non-zero with a message on the first thing
that is wrong.
"""

import argparse
import base64
import collections
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

from pages import ROOT  # first: it puts the harness and web/ on the import path
import bidi  # noqa: E402
import devtools  # noqa: E402
import install_test  # noqa: E402
import serve  # noqa: E402
import webdriver  # noqa: E402
from browser_test import (CANVAS, FIRST_FRAME_TIMEOUT, SOUNDS_IN, WATCH, Game, check_from_file,  # noqa: E402
                          check_problems, check_sound, check_without_picture, picture_cases, program_files_hashes)
from harness import MEDIA, text_golden  # noqa: E402
from harness.playthrough import (TILE, Cells, Failure, board_text, check_deal, check_slide, counter_region,  # noqa: E402
                                 load_bmp, neighbours)

ENGINES = {
    "chromium": lambda ratio: devtools.Chromium(extra_args=[f"--force-device-scale-factor={ratio}"]),
    "firefox": lambda ratio: bidi.Firefox(ratio=ratio),
    "webkit": lambda ratio: webdriver.WebKit(ratio=ratio),
}
RATIOS = (1, 2, 3)
SOLVED = [1, 2, 3, 4, 5, 6, 7, 8, 0]
# The test sound: 16-bit extremes and the values either side of half scale,
# where a wrong divisor shows, left; the same backwards, right.
EXTREMES = [32767, -32768, 1, -1, 0, 16383, 16384, 16385, -16383, -16384, -16385, 32766, -32767, 2]

# What the page's console says, collected from its start (webdriver.py reads
# it; the other engines' own logs say it as well).
CONSOLE = r"""
(() => {
  const problems = window.__vorlaniProblems = [];
  for (const kind of ['error', 'warn']) {
    const say = console[kind];
    console[kind] = function (...args) { problems.push([kind, args.map(String).join(' ')]); return say.apply(this, args); };
  }
  window.addEventListener('error', e => problems.push(['exception', String(e.message)]));
  window.addEventListener('unhandledrejection', e => problems.push(['exception', String(e.reason)]));
})();
"""


def log(msg):
    print(msg, flush=True)


def watched(base=serve.Handler):
    """serve.py's handler (or a subclass), putting the watch script at the top of the page it sends."""
    class Watched(base):
        def send_head(self):
            if self.path.split("?")[0] not in ("/", "/index.html"):
                return super().send_head()
            with open(os.path.join(self.directory, "index.html"), "rb") as f:
                page = f.read()
            page = page.replace(b"<head>", b"<head>\n<script>" + (CONSOLE + WATCH).encode() + b"</script>", 1)
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            return io.BytesIO(page)
    return Watched


class CanvasGame(Game):
    """The game read off its canvas's own pixels rather than a screenshot:
    quick enough for a whole game in every engine (the screenshots are
    compared at each ratio on their own)."""

    def grab(self):
        data = self.page.evaluate("""(() => {
            const c = document.querySelector('canvas'), copy = document.createElement('canvas');
            [copy.width, copy.height] = [c.width, c.height];
            const to = copy.getContext('2d', {willReadFrequently: true});
            to.drawImage(c, 0, 0);
            const d = to.getImageData(0, 0, c.width, c.height).data;
            let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return btoa(s); })()""")
        raw = base64.b64decode(data)
        return [raw[y * self.CLIENT_BYTES:(y + 1) * self.CLIENT_BYTES] for y in range(len(raw) // self.CLIENT_BYTES)]

    CLIENT_BYTES = 192 * 3


def open_page(browser, url, game_class=Game):
    page = browser.new_page()
    page.navigate(url)
    page.wait_for("window.__vorlaniWatch && window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT,
                  "the first frame on the canvas")
    game = game_class(page)
    game.locate()
    return page, game


def first_frames(engine, url, cells):
    """{ratio: (client pixels, board)} of the first frame, each checked on its own."""
    frames = {}
    for ratio in RATIOS:
        with ENGINES[engine](ratio) as browser:
            page, game = open_page(browser, url)
            if page.evaluate("devicePixelRatio") != ratio:
                raise Failure(f"the page reads devicePixelRatio {page.evaluate('devicePixelRatio')}; asked for {ratio}")
            client = game.wait_stable()
            board = cells.read_board(client)
            check_deal(board, f"first frame at ratio {ratio}")
            differing, _, _, places = text_golden.compare(client)
            if differing:
                raise Failure(f"at ratio {ratio} the label and the counter line differ from the golden picture: "
                              + "; ".join(places))
            hint = page.evaluate("document.getElementById('hint').textContent")
            if not hint.startswith("Click "):
                raise Failure(f"with a mouse the hint says {hint!r}")
            check_problems(page)
            page.close()
            frames[ratio] = (client, board)
            log(f"  ratio {ratio}: enlarged {game.scale} times at {game.rect}, every game pixel a sharp square; "
                f"deal {board_text(board)}")
    return frames


def as_dealt(client, cells, board):
    """The picture `client` with the faces of the deal `board` in its cells.
    The back buffer's outline on client row 0 and column 0 shows only over
    the blank, black."""
    rows = [bytearray(row) for row in client]
    black = bytes(3)
    for cell, tile in enumerate(board):
        r, c = divmod(cell, 3)
        for dy, line in enumerate(cells.faces[tile]):
            line = bytearray(line)
            if tile == 0 and (c == 0 or (r == 0 and dy == 0)):
                line[0:3 if dy or r else TILE * 3] = black * (1 if dy or r else TILE)
            rows[r * TILE + dy][c * TILE * 3:(c + 1) * TILE * 3] = line
    return [bytes(row) for row in rows]


def compare_with_chromium(engine, url, cells):
    """The first frames at each ratio against Chromium's, with the tiles of
    each deal drawn from the tile picture: Chromium's own must be that
    exactly as well."""
    ours = first_frames(engine, url, cells)
    if engine == "chromium":
        for ratio, (client, board) in ours.items():
            if as_dealt(client, cells, board) != client:
                raise Failure(f"at ratio {ratio} the tiles are not the tile picture's, pixel for pixel")
        log("  every tile is the tile picture's, pixel for pixel")
        return
    log("  Chromium's, for comparison")
    theirs = first_frames("chromium", url, cells)
    for ratio in RATIOS:
        client, board = ours[ratio]
        want = as_dealt(theirs[ratio][0], cells, board)
        wrong = [(x, y) for y in range(len(want)) for x in range(len(want[y]) // 3)
                 if client[y][x * 3:x * 3 + 3] != want[y][x * 3:x * 3 + 3]]
        if wrong:
            raise Failure(f"at ratio {ratio}, {len(wrong)} game pixels differ from Chromium's, the first at {wrong[0]}")
        log(f"  ratio {ratio}: all {len(want) * len(want[0]) // 3} game pixels are Chromium's, its tiles in this deal's "
            "places")


def solution(board):
    """The cells to press, one after another, from `board` to the solved one (breadth first)."""
    start, goal = tuple(board), tuple(SOLVED)
    came = {start: None}
    todo = collections.deque([start])
    while todo:
        now = todo.popleft()
        if now == goal:
            break
        blank = now.index(0)
        for mover in neighbours(blank):
            nxt = list(now)
            nxt[blank], nxt[mover] = nxt[mover], 0
            nxt = tuple(nxt)
            if nxt not in came:
                came[nxt] = (now, mover)
                todo.append(nxt)
    if goal not in came:
        raise Failure(f"the deal {board_text(board)} can't be solved")
    presses = []
    while came[goal]:
        goal, mover = came[goal]
        presses.append(mover)
    return presses[::-1]


def play_to_win(engine, url, cells, decoded):
    with ENGINES[engine](1) as browser:
        page, game = open_page(browser, url, CanvasGame)
        shot = game.wait_stable()
        counter0 = counter_region(shot)
        board = cells.read_board(shot)
        # Half of all deals can't reach the solved board (odd inversions): NEW until one can.
        for _ in range(30):
            tiles = [t for t in board if t]
            if sum(a > b for i, a in enumerate(tiles) for b in tiles[i + 1:]) % 2 == 0:
                break
            game.press_client(90, 206)
            shot = game.wait_for(lambda c: c[:3 * TILE] != shot[:3 * TILE], "a new deal after NEW")
            shot = game.wait_stable()
            board = cells.read_board(shot)
        presses = solution(board)
        log(f"  deal {board_text(board)}: solved in {len(presses)} presses")
        page.wait_for(SOUNDS_IN, 10, "the sounds")
        for mover in presses:
            game.press_cell(mover)
            shot, board = check_slide(cells, board, mover, shot, game.grab, "a press", CANVAS)
        page.wait_for("window.__vorlaniWatch.sounds.length >= 2 && window.__vorlaniWatch.sounds.slice(-1)[0]"
                      f".samples.length > 20000", 5, "the win's sound")
        check_sound(game.watch("sounds"), os.path.join(decoded, "won.wav"))
        log("  solved: won.wav handed to Web Audio, sample for sample")
        game.press_client(90, 206)
        game.wait_for(lambda c: counter_region(c) == counter0, "the counter line to show 0 again after NEW")
        fresh = cells.read_board(game.wait_stable())
        check_deal(fresh, "after NEW")
        log(f"  NEW dealt {board_text(fresh)}")
        check_problems(page)
        page.close()


def files_match(page, files):
    """Each of {path the program reads: file} holds the file's bytes."""
    page.wait_for(SOUNDS_IN, 10, "every sound's file")
    for (path, want), got in zip(files.items(), program_files_hashes(page, files)):
        with open(want, "rb") as f:
            if got != hashlib.sha256(f.read()).hexdigest():
                raise Failure(f"the program's {path} is not {want}, byte for byte")


def sounds_exact(engine, site, decoded, flac):
    with serve.Server(site, handler=watched()) as server, ENGINES[engine](1) as browser:
        page, _ = open_page(browser, server.url)
        files_match(page, {f"/media/{n}": os.path.join(decoded, n) for n in ("clic.wav", "won.wav", "number.bmp")})
        page.close()
    log("  the program's media/clic.wav and media/won.wav are the build's, byte for byte")
    copy = tempfile.mkdtemp(prefix="vorlani-site-")
    try:
        shutil.copytree(site, copy, dirs_exist_ok=True)
        wave = os.path.join(copy, "extremes.wav")
        frames = [v for pair in zip(EXTREMES, EXTREMES[::-1]) for v in pair]
        subprocess.run([sys.executable, os.path.join(ROOT, "web", "wave_of.py"), wave, "2", *map(str, frames)],
                       check=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "web", "pack_sound.py"), flac, wave,
                        os.path.join(copy, "media", "clic.flac")], check=True)
        with serve.Server(copy, handler=watched()) as server, ENGINES[engine](1) as browser:
            page, _ = open_page(browser, server.url)
            files_match(page, {"/media/clic.wav": wave})
            page.close()
        log(f"  a sound of {', '.join(map(str, EXTREMES))} comes back byte for byte")
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def offline(engine, site, cells):
    files = install_test.site_files(site)
    copy = tempfile.mkdtemp(prefix="vorlani-site-")
    try:
        shutil.copytree(site, copy, dirs_exist_ok=True)
        with ENGINES[engine](1) as browser:
            with serve.Server(copy, handler=watched()) as server:
                page, _ = open_page(browser, server.url)
                deadline = time.monotonic() + install_test.CACHE_TIMEOUT
                while True:
                    held = install_test.caches(page)
                    if any(v == files for v in held.values()) and page.evaluate(
                            "navigator.serviceWorker.controller !== null"):
                        break
                    if time.monotonic() > deadline:
                        raise Failure(f"after a visit the page's caches hold {held}; every file of the site wanted")
                    time.sleep(0.2)
                url = server.url
            log(f"  after one visit its cache holds all {len(files)} files; the server is gone")
            page.navigate(url)
            page.wait_for("window.__vorlaniWatch && window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT,
                          "the first frame offline")
            game = CanvasGame(page)
            game.locate()
            shot = game.wait_stable()
            board = cells.read_board(shot)
            mover = neighbours(board.index(0))[0]
            game.press_cell(mover)
            check_slide(cells, board, mover, shot, game.grab, "a press offline", CANVAS)
            log("  offline it plays")
            page.close()
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def from_file(engine, site):
    with ENGINES[engine](1) as browser:
        page = browser.new_page()
        page.navigate("file://" + os.path.abspath(os.path.join(site, "index.html")))
        check_from_file(page)
        shown = page.evaluate("""['title', 'hint'].filter(id => {
            const r = document.getElementById(id).getBoundingClientRect(); return r.width > 0 && r.height > 0; })""")
        if shown:
            raise Failure(f"opened as a file the page shows its {' and '.join(shown)} beside its line")
        time.sleep(0.5)
        if page.evaluate("document.querySelectorAll('canvas').length") != 0:
            raise Failure("opened as a file, the page made a canvas")
        page.close()


def without_picture(engine, site):
    with ENGINES[engine](1) as browser:
        for what, said, copy in picture_cases(site):
            with serve.Server(copy, handler=watched()) as server:
                page = browser.new_page()
                page.navigate(server.url)
                check_without_picture(page, what, said)
                check_problems(page, allowed=("number.bmp",))
                page.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", choices=sorted(ENGINES), required=True)
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--decoded", default=os.path.join(ROOT, "build", "web-cmake", "web", "media"),
                    help="the game's media as the build decoded them for the page (web/decode_media.cpp)")
    ap.add_argument("--flac", default=shutil.which("flac") or "flac", help="the flac program, for the test sound")
    args = ap.parse_args()
    engine = args.engine
    try:
        if not os.path.isfile(os.path.join(args.site, "index.html")):
            raise Failure(f"no index.html in {args.site} (scripts/web builds the site)")
        cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
        with serve.Server(args.site, handler=watched()) as server:
            log(f"{engine}: the page at {server.url}, from {args.site}")
            log("the first frame at each device pixel ratio")
            compare_with_chromium(engine, server.url, cells)
            log("a game played to the win")
            play_to_win(engine, server.url, cells, args.decoded)
        log("the sounds the program gets")
        sounds_exact(engine, args.site, args.decoded, args.flac)
        log("offline after the first visit")
        offline(engine, args.site, cells)
        log("the page opened as a file")
        from_file(engine, args.site)
        log("the page without its tile picture")
        without_picture(engine, args.site)
    except (Failure, devtools.DevToolsError) as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
