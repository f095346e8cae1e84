#!/usr/bin/env python3
"""Plays the browser edition in headless Chromium and checks what it shows.

    browser_test.py [--site build/web | --zip Vorlani-<version>-web.zip] [--decoded build/web-cmake/web/media]

The site (or the zip's, unpacked) is served on a free port of 127.0.0.1. The board is read off
screenshots of the canvas by matching each 64x64 cell against the tile
picture; input goes in as the browser's own mouse events. What the page hands
the canvas and Web Audio is watched by a script that runs before the page's
own. After the play, the page plays after rests: with the pointer still for
seconds, presses of 5, 10, 20, 50 and 100 ms each slide their tile, the
click handed to Web Audio before any frame after the press and both at
once, and NEW deals at once. Then the page is opened as a file, where it
must say it needs a web server. Exits non-zero with a message on the
first thing that is wrong.
"""

import argparse
import hashlib
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import wave
import zipfile

from pages import ROOT  # first: it puts the harness and web/ on the import path
import devtools  # noqa: E402
import serve  # noqa: E402
from harness import MEDIA, text_golden  # noqa: E402
# The tile picture, the board read off a screenshot and the rules, as the desktop play-through has them.
from harness.playthrough import (Cells, Failure, board_text, cell_centre, check_deal, check_slide,  # noqa: E402
                                 counter_region, load_bmp, neighbours, wait_for, wait_stable)

CLIENT_W, CLIENT_H = 192, 243
FIRST_FRAME_TIMEOUT = 20.0
# What the waits call the client area here.
CANVAS = "the canvas"

# A file the page carries (web/pack_page.py): its data block, with the file's
# name and its base64.
CARRIED_OPENING = '<script type="application/octet-stream" id="'
CARRIED = re.compile(re.escape(CARRIED_OPENING) + r'([^"]+)">([^<]*)</script>\n?')

# Every file the page hands the program is in its table (the sounds come after the first frame).
SOUNDS_IN = "Object.values(Module.files).every(f => f instanceof Uint8Array)"

# Runs before the page's scripts: notes the first picture put on a canvas
# and when the last ones were, every AudioContext made, the samples of every
# sound given to Web Audio and when, and when the last press went down.
WATCH = r"""
(() => {
  const watch = window.__vorlaniWatch = {firstFrame: null, audioContexts: 0, sounds: [], frames: [], pressed: null};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    const now = performance.now();
    if (watch.firstFrame === null) watch.firstFrame = now;
    watch.frames.push(now);
    if (watch.frames.length > 20) watch.frames.shift();
    return put.apply(this, arguments);
  };
  const copy = AudioBuffer.prototype.copyToChannel;
  AudioBuffer.prototype.copyToChannel = function (data, channel) {
    watch.sounds.push({channel: channel, rate: this.sampleRate, at: performance.now(),
                       samples: Array.from(data, v => Math.round(v * 32768))});
    return copy.apply(this, arguments);
  };
  window.addEventListener('pointerdown', () => { watch.pressed = performance.now(); }, true);
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) { super(...args); watch.audioContexts += 1; }
  };
})();
"""


def log(msg):
    print(msg, flush=True)


class Game:
    """The page in one tab: where its canvas is and what it shows, in device
    pixels (the page's CSS pixels times its device pixel ratio)."""

    def __init__(self, page):
        self.page = page
        self.rect = None   # the canvas's top left corner, in device pixels
        self.scale = None  # device pixels per client pixel
        self.ratio = None  # device pixels per CSS pixel

    def locate(self):
        info = self.page.evaluate("""(() => {
            const c = [...document.querySelectorAll('canvas')];
            if (c.length !== 1) return {count: c.length};
            const r = c[0].getBoundingClientRect();
            return {count: 1, width: c[0].width, height: c[0].height,
                    x: r.left, y: r.top, w: r.width, h: r.height, ratio: devicePixelRatio};
        })()""")
        if info["count"] != 1:
            raise Failure(f"the page shows {info['count']} canvases; expected one")
        if (info["width"], info["height"]) != (CLIENT_W, CLIENT_H):
            raise Failure(f"the canvas is {info['width']}x{info['height']}; the client area is {CLIENT_W}x{CLIENT_H}")
        ratio = info["ratio"]
        x, y, w, h = (info[key] * ratio for key in ("x", "y", "w", "h"))
        scale = round(w / CLIENT_W)
        # The browser's own arithmetic leaves a float's last bits either side.
        if scale < 1 or any(abs(a - b) > 1e-3 for a, b in ((w, CLIENT_W * scale), (h, CLIENT_H * scale))):
            raise Failure(f"the canvas is shown {w:g}x{h:g} device pixels: "
                          "not the client area enlarged by a whole factor")
        if abs(x - round(x)) > 1e-3 or abs(y - round(y)) > 1e-3:
            raise Failure(f"the canvas starts at ({x:g}, {y:g}) device pixels, between pixels")
        self.rect = (round(x), round(y))
        self.scale = scale
        self.ratio = ratio
        return self.scale

    def shot(self, x, y, width, height):
        """A rectangle of the page in device pixels, as RGB rows."""
        r = self.ratio
        return self.page.screenshot_rows(x / r, y / r, width / r, height / r)

    def grab(self):
        """The client area's pixels as RGB rows, read off a screenshot. Each
        client pixel must be a k-by-k square of one colour."""
        k = self.scale
        rows = self.shot(self.rect[0], self.rect[1], CLIENT_W * k, CLIENT_H * k)
        if len(rows) != CLIENT_H * k or len(rows[0]) != CLIENT_W * k * 3:
            raise Failure(f"a screenshot of the canvas came out {len(rows[0]) // 3}x{len(rows)}")
        client = []
        for y in range(CLIENT_H):
            block = rows[y * k:(y + 1) * k]
            line = bytearray(CLIENT_W * 3)
            for x in range(CLIENT_W):
                pixel = block[0][x * k * 3:x * k * 3 + 3]
                if any(row[x * k * 3:(x + 1) * k * 3] != pixel * k for row in block):
                    raise Failure(f"client pixel ({x}, {y}) is not one sharp {k}x{k} square on screen")
                line[x * 3:x * 3 + 3] = pixel
            client.append(bytes(line))
        return client

    def wait_stable(self):
        return wait_stable(self.grab, where=CANVAS)

    def wait_for(self, test, what):
        return wait_for(self.grab, test, what)

    def page_point(self, x, y):
        """The page position (CSS pixels) of client pixel (x, y)'s centre."""
        k = self.scale
        return (self.rect[0] + x * k + k / 2) / self.ratio, (self.rect[1] + y * k + k / 2) / self.ratio

    def press_client(self, x, y):
        self.page.press(*self.page_point(x, y))

    def press_cell(self, cell):
        self.press_client(*cell_centre(cell))

    def watch(self, what):
        return self.page.evaluate(f"window.__vorlaniWatch.{what}")


def wav_samples(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise Failure(f"{path}: expected 16-bit samples")
        raw = w.readframes(w.getnframes())
        channels = w.getnchannels()
    values = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw), 2)]
    return [values[c::channels] for c in range(channels)]


def check_sound(sounds, path):
    """The last sound given to Web Audio is the file's, as stereo at 44100 Hz."""
    if len(sounds) < 2:
        raise Failure(f"{os.path.basename(path)} was not handed to Web Audio ({len(sounds)} channels given)")
    left, right = sounds[-2], sounds[-1]
    want = wav_samples(path)
    if (left["channel"], right["channel"]) != (0, 1) or left["rate"] != 44100:
        raise Failure(f"the sound went to channels {left['channel']}, {right['channel']} at {left['rate']} Hz")
    for got, channel in ((left["samples"], want[0]), (right["samples"], want[-1])):
        if len(got) != len(channel):
            raise Failure(f"Web Audio got {len(got)} samples a channel; {os.path.basename(path)} holds {len(channel)}")
        # The decoder's 16-bit to float and back may move a sample by one step.
        worst = max(abs(a - b) for a, b in zip(got, channel))
        if worst > 1:
            raise Failure(f"the samples Web Audio got differ from {os.path.basename(path)}'s by up to {worst}")


def open_game(browser, url):
    page = browser.new_page(WATCH)
    started = time.monotonic()
    page.navigate(url)
    page.wait_for("window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT,
                  "the first frame on the canvas")
    log(f"  first frame {page.evaluate('window.__vorlaniWatch.firstFrame'):.0f} ms after the page began to load "
        f"({time.monotonic() - started:.2f} s here)")
    game = Game(page)
    scale = game.locate()
    log(f"  the canvas stands at {game.rect}, enlarged {scale} times")
    return page, game


def check_problems(page, allowed=()):
    problems = [p for p in page.problems() if not any(a in p[1] for a in allowed)]
    if problems:
        raise Failure("the console shows: " + "; ".join(f"{k}: {t}" for k, t in problems))


def play(browser, url, cells):
    page, game = open_game(browser, url)
    if page.evaluate("document.title") != "Vorlani":
        raise Failure(f"the page is titled {page.evaluate('document.title')!r}")
    first = game.wait_stable()
    board = cells.read_board(first)
    log(f"  first deal: {board_text(board)}")
    check_deal(board, "first frame")
    # The label and the counter line as the desktop programs draw them, pixel for pixel.
    differing, compared, largest, places = text_golden.compare(first)
    log(f"  the label and the counter line: {differing} of {compared} pixels differ from the golden picture")
    if differing:
        raise Failure("the label and the counter line are not drawn as in tests/golden/text_lines.txt "
                      f"(largest channel difference {largest}): " + "; ".join(places))
    counter0 = counter_region(first)
    if game.watch("audioContexts") != 0:
        raise Failure("sound was set up before the first press")

    # A tile away from the blank stays, and so does everything else.
    blank = board.index(0)
    stuck = next(i for i in range(9) if i != blank and i not in neighbours(blank))
    log(f"  pressing tile {board[stuck]} in cell {stuck}, away from the blank in cell {blank}")
    game.press_cell(stuck)
    time.sleep(0.4)
    if game.wait_stable() != first:
        raise Failure("pressing a tile that cannot move changed the picture")
    if game.watch("audioContexts") != 1:
        raise Failure("the first press did not set up the sound")

    # A tile next to the blank slides in, the counter moves, the click sounds.
    mover = neighbours(blank)[0]
    log(f"  pressing tile {board[mover]} in cell {mover}, next to the blank")
    game.press_cell(mover)
    moved, board = check_slide(cells, board, mover, first, game.grab, "pressing a movable tile", CANVAS)
    if counter_region(moved) == counter0:
        raise Failure("the counter line looks as it did at 0 moves after a tile moved")
    check_sound(game.watch("sounds"), os.path.join(MEDIA, "clic.wav"))

    # A press anywhere on the page is a press of the button, at the last place
    # the pointer was seen inside the window: point at a movable tile, leave the
    # canvas, press outside.
    blank = board.index(0)
    mover = neighbours(blank)[0]
    x, y = game.page_point(*cell_centre(mover))
    page.mouse("mouseMoved", x, y)
    time.sleep(0.1)
    outside = (game.rect[0] / game.ratio / 2, y)
    log(f"  pointing at tile {board[mover]}, then pressing outside the canvas at {outside}")
    page.press(*outside)
    check_slide(cells, board, mover, moved, game.grab, "a press outside the canvas", CANVAS)

    # NEW deals again and the counter goes back to 0.
    log("  pressing NEW")
    game.press_client(90, 206)
    game.wait_for(lambda c: counter_region(c) == counter0, "the counter line to show 0 again after NEW")
    fresh = game.wait_stable()
    new_board = cells.read_board(fresh)
    log(f"  new deal: {board_text(new_board)}")
    check_deal(new_board, "after NEW")
    check_problems(page)
    page.close()
    return board_text(cells.read_board(first))


REST = 3.0     # seconds the player keeps still before a press
AT_ONCE = 0.3  # a page that slept on through the press would take up to a second


def rests(browser, url, cells):
    """The play after rests (see the module's description)."""
    page, game = open_game(browser, url)
    page.wait_for(SOUNDS_IN, 10, "the sounds")
    board = cells.read_board(game.wait_stable())
    game.press_cell(next(i for i in range(9) if i != board.index(0) and i not in neighbours(board.index(0))))
    time.sleep(0.3)  # a first press, on a tile that can't move, allows sound
    for hold in (0.005, 0.010, 0.020, 0.050, 0.100):
        blank = board.index(0)
        mover = neighbours(blank)[0]
        x, y = game.page_point(*cell_centre(mover))
        page.mouse("mouseMoved", x, y)
        time.sleep(REST)
        before = game.grab()
        sounds = len(game.watch("sounds"))
        page.mouse("mousePressed", x, y, "left", 1)
        time.sleep(hold)
        page.mouse("mouseReleased", x, y, "left", 0)
        time.sleep(AT_ONCE)
        heard = page.evaluate("window.__vorlaniWatch.sounds.slice(%d).map(s => s.at)" % sounds)
        pressed, frames = game.watch("pressed"), game.watch("frames")
        if not heard:
            raise Failure(f"a press of {hold * 1000:.0f} ms after {REST:.0f} s at rest: no click within "
                          f"{AT_ONCE:.1f} s")
        shown = [t for t in frames if t >= pressed]
        if not shown:
            raise Failure(f"a press of {hold * 1000:.0f} ms after a rest: no frame within {AT_ONCE:.1f} s")
        if shown[0] < heard[0]:
            raise Failure(f"a press of {hold * 1000:.0f} ms after a rest: a frame was shown "
                          f"{shown[0] - pressed:.1f} ms after the press, before its click at {heard[0] - pressed:.1f}")
        shot = game.grab()
        if shot[:192] == before[:192]:
            raise Failure(f"a press of {hold * 1000:.0f} ms after a rest: the board didn't change within {AT_ONCE:.1f} s")
        expected = list(board)
        expected[blank], expected[mover] = board[mover], 0
        board = cells.read_board(game.wait_stable())
        if board != expected:
            raise Failure(f"expected {board_text(expected)} after the press, read {board_text(board)}")
        log(f"  after {REST:.0f} s at rest, a press of {hold * 1000:.0f} ms: its click {heard[0] - pressed:.1f} ms "
            f"and its first frame {shown[0] - pressed:.1f} ms after it")
    x, y = game.page_point(90, 206)
    page.mouse("mouseMoved", x, y)
    time.sleep(REST)
    before = game.grab()
    page.press(x, y, 0.05)
    time.sleep(AT_ONCE)
    if game.grab()[:192] == before[:192]:
        raise Failure(f"NEW after {REST:.0f} s at rest: no new deal within {AT_ONCE:.1f} s")
    check_deal(cells.read_board(game.wait_stable()), "after NEW")
    log(f"  after {REST:.0f} s at rest, NEW dealt at once")
    check_problems(page)
    page.close()


def reload_deals_anew(browser, url, cells, before):
    page, game = open_game(browser, url)
    again = board_text(cells.read_board(game.wait_stable()))
    log(f"  a second load deals {again}")
    if again == before:
        raise Failure("a second load dealt the same game as the first")
    check_problems(page)
    page.close()


def program_files_hashes(page, paths):
    """SHA-256 of each file the page hands the program, None for one not in its table (yet)."""
    return page.evaluate("Promise.all(%s.map(p => { const f = Module.files[p];"
                         " return f instanceof Uint8Array ? crypto.subtle.digest('SHA-256', f).then(d =>"
                         " Array.from(new Uint8Array(d), b => b.toString(16).padStart(2, '0')).join('')) : null; }))"
                         % repr(list(paths)).replace("'", '"'))


def held_back(suffix, gate):
    """serve.py's handler, holding back every file whose name ends in `suffix` until `gate` is set."""
    class Holding(serve.Handler):
        def send_head(self):
            if self.path.split("?")[0].endswith(suffix):
                gate.wait(30)
            return super().send_head()
    return Holding


class _HeldRest:
    """The page's bytes up to `split`, then, once `gate` is set, the rest."""
    def __init__(self, data, split, gate):
        self.parts, self.gate = [data[:split], data[split:]], gate

    def read(self, size=-1):
        if not self.parts:
            return b""
        if len(self.parts) == 1:
            self.gate.wait(30)
        return self.parts.pop(0)

    def close(self):
        pass


def program_held_back(gate):
    """serve.py's handler, sending the page (uncompressed) up to the program
    it carries at once and the rest only once `gate` is set, as a slow line
    would bring it."""
    class Holding(serve.Handler):
        def send_head(self):
            if self.path.split("?")[0] not in ("/", "/index.html"):
                return super().send_head()
            with open(os.path.join(self.directory, "index.html"), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return _HeldRest(data, data.index(CARRIED_OPENING.encode()), gate)
    return Holding


def check_asked_after_first_paint(page):
    """The sounds and the manifest were asked for only once the first frame
    was on the canvas and the page's text had been painted."""
    page.wait_for(SOUNDS_IN, 10, "the sounds")
    page.wait_for("performance.getEntriesByType('resource').some(e => e.name.endsWith('/manifest.webmanifest'))",
                  10, "the manifest")
    times = page.evaluate("""Object.fromEntries(performance.getEntriesByType('resource').map(e =>
        [new URL(e.name).pathname.split('/').pop(), e.startTime]))""")
    frame = page.evaluate("window.__vorlaniWatch.firstFrame")
    paint = page.evaluate("performance.getEntriesByName('first-contentful-paint')[0].startTime")
    early = [name for name in ("clic.flac", "won.flac", "manifest.webmanifest") if times[name] < max(frame, paint)]
    if early:
        raise Failure(f"{', '.join(early)} asked for before the first frame ({frame:.1f} ms) and the page's first "
                      f"paint ({paint:.1f} ms): at " + ", ".join(f"{times[n]:.1f} ms" for n in early))


def loading_order(browser, site):
    """The title and the hint are painted before the program has come; the
    sounds and the manifest are fetched once the first frame is on the
    canvas and the page's text was painted, on a slow line and on a fast one,
    where the program may well draw before the browser first paints."""
    gate = threading.Event()
    with serve.Server(site, handler=program_held_back(gate)) as server:
        page = browser.new_page(WATCH)
        page.send("Page.navigate", {"url": server.url})  # the page doesn't load until the gate opens
        page.wait_for("""(() => { try { const seen = ['title', 'hint'].map(id => {
            const e = document.getElementById(id), r = e.getBoundingClientRect();
            return getComputedStyle(e).visibility === 'visible' && r.width > 0 && r.bottom <= innerHeight; });
            return seen.every(Boolean) && performance.getEntriesByName('first-contentful-paint').length > 0;
            } catch (e) { return false; } })()""", 10, "the title and the hint painted with the program held back")
        if page.evaluate("window.__vorlaniWatch.firstFrame") is not None:
            raise Failure("the title and the hint were not painted before the program came")
        log("  with the program held back, the title and the hint are painted")
        gate.set()
        page.wait_for("window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT, "the first frame")
        check_asked_after_first_paint(page)
        check_problems(page)
        page.close()
    with serve.Server(site) as server:
        for _ in range(3):
            page, _ = open_game(browser, server.url)
            check_asked_after_first_paint(page)
            page.close()
    log("  the sounds and the manifest were asked for once the first frame was shown and the page painted")


def late_and_missing_sounds(browser, site, cells, decoded):
    """A move made while its sound is still on its way is heard once it comes,
    and the program reads the very bytes of the media the build decoded for
    the page (`decoded`): the picture, and each wave rebuilt from FLAC; a
    sound the server hasn't got stays silent, as a missing file on the
    desktop."""
    gate = threading.Event()
    waves = {f"/media/{name}": os.path.join(decoded, name) for name in ("clic.wav", "won.wav")}
    with serve.Server(site, handler=held_back(".flac", gate)) as server:
        page, game = open_game(browser, server.url)
        first = game.wait_stable()
        board = cells.read_board(first)
        if any(program_files_hashes(page, waves)):
            raise Failure("the sounds were in the program's files before the server sent them")
        mover = neighbours(board.index(0))[0]
        log(f"  pressing tile {board[mover]} while the sounds are held back")
        game.press_cell(mover)
        check_slide(cells, board, mover, first, game.grab, "pressing a tile before its sound has come", CANVAS)
        time.sleep(0.3)
        if game.watch("sounds"):
            raise Failure("a sound was handed to Web Audio before its file came")
        gate.set()
        page.wait_for("window.__vorlaniWatch.sounds.length >= 2", 10, "the click once its file has come")
        check_sound(game.watch("sounds"), waves["/media/clic.wav"])
        log("  the click played once its file came")
        page.wait_for(SOUNDS_IN, 10, "every sound's file")
        files = dict(waves, **{"/media/number.bmp": os.path.join(decoded, "number.bmp")})
        for (path, want), got in zip(files.items(), program_files_hashes(page, files)):
            with open(want, "rb") as f:
                if got != hashlib.sha256(f.read()).hexdigest():
                    raise Failure(f"the program's {path} is not the build's {want}")
        log("  the program's media/number.bmp, and media/clic.wav and media/won.wav rebuilt from FLAC, are the "
            "media as the build decoded them, byte for byte")
        check_problems(page)
        page.close()

    copy = tempfile.mkdtemp(prefix="vorlani-site-")
    try:
        shutil.copytree(site, copy, dirs_exist_ok=True)
        os.remove(os.path.join(copy, "media", "clic.flac"))
        with serve.Server(copy) as server:
            page, game = open_game(browser, server.url)
            page.wait_for(SOUNDS_IN, 10, "the sounds' fetches to end")
            first = game.wait_stable()
            board = cells.read_board(first)
            mover = neighbours(board.index(0))[0]
            game.press_cell(mover)
            check_slide(cells, board, mover, first, game.grab, "a move without media/clic.flac", CANVAS)
            time.sleep(0.5)
            if game.watch("sounds"):
                raise Failure("without media/clic.flac a move still handed Web Audio a sound")
            log("  without media/clic.flac a move is silent and the game goes on")
            check_problems(page, allowed=("clic.flac", "404"))
            page.close()
    finally:
        shutil.rmtree(copy, ignore_errors=True)


# The page as if built without its tile picture, or carried damaged: its
# data block taken out, or holding what isn't base64; what the page then says.
PICTURE_CASES = [
    ("without media/number.bmp", None, "is missing"),
    ("with media/number.bmp damaged", "not*base64", "is not a picture it can read"),
]


def picture_cases(site):
    """Each of PICTURE_CASES made on a copy of `site`: (what it is, what the
    page must then say, the copy's folder), the copy removed once used."""
    picture = "/media/number.bmp"
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        page_text = f.read()
    for what, carried, said in PICTURE_CASES:
        def block(m):
            if m.group(1) != picture:
                return m.group(0)
            return "" if carried is None else f"{CARRIED_OPENING}{picture}\">{carried}</script>\n"

        copy = tempfile.mkdtemp(prefix="vorlani-site-")
        try:
            shutil.copytree(site, copy, dirs_exist_ok=True)
            with open(os.path.join(copy, "index.html"), "w", encoding="utf-8") as f:
                f.write(CARRIED.sub(block, page_text))
            yield what, said, copy
        finally:
            shutil.rmtree(copy, ignore_errors=True)


def check_message(page, what, words, saying):
    """The page's message once shown, which must be one line holding each of `words`."""
    text = page.wait_for("(() => { const m = document.getElementById('message');"
                         " return !m.hidden && m.textContent; })()", FIRST_FRAME_TIMEOUT, "a message on the page")
    log(f"  {what} the page says: {text}")
    if "\n" in text or not all(w in text for w in words):
        raise Failure(f"the message is not one line saying {saying}: {text!r}")


def check_without_picture(page, what, said):
    check_message(page, what, ("media/number.bmp", said), f"media/number.bmp {said}")
    if page.evaluate("document.querySelectorAll('canvas').length") != 0:
        raise Failure("a canvas is still on the page")


def check_from_file(page):
    check_message(page, "opened as a file", ("served by a web server",), "the page must be served by a web server")


def run_without_picture(browser, site):
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        if "/media/number.bmp" not in (m.group(1) for m in CARRIED.finditer(f.read())):
            raise Failure("the page carries no media/number.bmp")
    for what, said, copy in picture_cases(site):
        with serve.Server(copy) as server:
            page = browser.new_page(WATCH)
            page.navigate(server.url)
            check_without_picture(page, what, said)
            if page.evaluate("window.__vorlaniWatch.firstFrame") is not None:
                raise Failure(f"a frame was drawn {what}")
            check_problems(page, allowed=("number.bmp",))  # the program says it cannot load it
            page.close()


def run_from_file(browser, site):
    """Opened as a file, the page says in one line that it needs a web server,
    starts nothing, and the console stays clean."""
    page = browser.new_page(WATCH)
    page.navigate("file://" + os.path.abspath(os.path.join(site, "index.html")))
    check_from_file(page)
    time.sleep(0.5)  # what a start would have done by now
    if page.evaluate("document.querySelectorAll('canvas').length") != 0:
        raise Failure("opened as a file, the page made a canvas")
    check_problems(page)
    page.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    where = ap.add_mutually_exclusive_group()
    where.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    where.add_argument("--zip", help="the site's zip for players, played as it unpacks")
    ap.add_argument("--decoded", default=os.path.join(ROOT, "build", "web-cmake", "web", "media"),
                    help="the game's media as the build decoded them for the page (web/decode_media.cpp)")
    args = ap.parse_args()
    unpacked = None
    try:
        site = args.site
        if args.zip:
            unpacked = tempfile.mkdtemp(prefix="vorlani-zip-")
            with zipfile.ZipFile(args.zip) as z:
                z.extractall(unpacked)
            tops = os.listdir(unpacked)
            site = os.path.join(unpacked, tops[0]) if len(tops) == 1 else unpacked
        if not os.path.isfile(os.path.join(site, "index.html")):
            raise Failure(f"no index.html in {args.zip or site} (scripts/web builds the site and its zip)")
        cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
        with serve.Server(site) as server, devtools.Chromium() as browser:
            log(f"the page at {server.url}, from {args.zip or site}")
            first = play(browser, server.url, cells)
            reload_deals_anew(browser, server.url, cells, first)
            log("the order of the page's loading")
            loading_order(browser, site)
            log("the sounds late, and one missing")
            late_and_missing_sounds(browser, site, cells, args.decoded)
            log("the page after rests")
            rests(browser, server.url, cells)
            log("the page without its tile picture")
            run_without_picture(browser, site)
            log("the page opened as a file")
            run_from_file(browser, site)
    except (Failure, devtools.DevToolsError) as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    finally:
        if unpacked:
            shutil.rmtree(unpacked, ignore_errors=True)
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
