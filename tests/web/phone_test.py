#!/usr/bin/env python3
"""Plays the browser edition on emulated phones in headless Chromium.

    phone_test.py [--site build/web]

Each phone's screen (CSS pixels and device pixel ratio) is emulated upright
and on its side, with touch: the game must stand at the largest whole
enlargement that fits, on whole device pixels, every game pixel a sharp
square of device pixels, with the title and the hint (which says to tap)
beside it where there is room for them and never over it. On one phone, taps held 20, 50 and 100 ms each move a tile
and a tap on NEW deals again; turned on its side mid-game, the game is placed
anew; then what a finger does to a page by default (zoom, scroll, pull,
select, a menu) must not happen. At each phone's size and two desktop
windows, on a fast line and a slow one, the page's layout must never shift. The board is read off
screenshots as browser_test.py does. Exits non-zero with a message on the
first thing that is wrong.
"""

import argparse
import os
import sys
import time

from pages import ROOT  # first: it puts the harness and web/ on the import path
import devtools  # noqa: E402
import serve  # noqa: E402
from browser_test import CLIENT_H, CLIENT_W, FIRST_FRAME_TIMEOUT, WATCH, Game, check_problems  # noqa: E402
from harness import MEDIA, text_golden  # noqa: E402
from harness.playthrough import (Cells, Failure, board_text, cell_centre, check_deal, check_slide,  # noqa: E402
                                 counter_region, load_bmp, neighbours)

BACKGROUND = bytes((0x1D, 0x1F, 0x21))  # the page's, around the game
# Phones as their browsers report them, upright: CSS width and height, device
# pixel ratio; then where the game must stand, upright and on its side, as
# (enlargement, left, top) in device pixels, and whether the title and the
# hint are shown. The enlargement is the largest whole one that fits the page,
# margin or not (on the first phone upright 6 times, 1,152 of 1,170 device
# pixels across); the game is centred, on whole CSS pixels at a whole ratio,
# what is left over going right or down;
# the text goes only where room is left. The last is no phone but a small
# window, upright just the game's size twice, where no text has room above or
# below it.
PHONES = [
    (390, 844, 3, (6, 9, 537, True), (4, 882, 99, True)),
    (360, 640, 2, (3, 72, 274, True), (2, 448, 116, True)),
    (412, 915, 2.625, (5, 60, 593, True), (4, 816, 54, True)),
    (390, 500, 1, (2, 3, 7, False), (1, 154, 73, True)),
]
TAP_HOLDS = (0.02, 0.05, 0.1)
TAPS_EACH = 4

# What the page lets a finger do: a pointer the browser takes over for a pan
# or a zoom gets pointercancel; a selection begins with selectstart; the menu
# a long press or a right press would open is the contextmenu event's default.
GESTURES = r"""
(() => {
  const seen = window.__vorlaniGestures = {cancels: 0, selections: 0, menus: []};
  window.addEventListener('pointercancel', () => { seen.cancels += 1; }, true);
  window.addEventListener('selectstart', () => { seen.selections += 1; }, true);
  // Read once every listener has had it.
  window.addEventListener('contextmenu', e => setTimeout(() => seen.menus.push(e.defaultPrevented)));
})();
"""


# What reaches the speaker, read off the page's audio graph: whatever is
# connected to a context's output goes through an analyser first, read every
# 10 ms; a sound heard is a run of reads with samples that aren't silent.
EARS = r"""
(() => {
  const ears = window.__vorlaniEars = {heard: 0, at: []};
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(target instanceof AudioDestinationNode) || !(this.context instanceof AudioContext))
      return connect.call(this, target, ...rest);
    const context = this.context;
    if (!context.__ear) {
      const ear = context.__ear = context.createAnalyser();
      ear.fftSize = 2048;
      connect.call(ear, target);
      const samples = new Float32Array(ear.fftSize);
      let sounding = false;
      setInterval(() => {
        ear.getFloatTimeDomainData(samples);
        const loud = samples.some(v => v !== 0);
        if (loud && !sounding) { ears.heard += 1; ears.at.push(performance.now()); }
        sounding = loud;
      }, 10);
    }
    return connect.call(this, context.__ear, ...rest);
  };
})();
"""


def log(msg):
    print(msg, flush=True)


def emulate(page, width, height, ratio, upright):
    if not upright:
        width, height = height, width
    page.send("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True,
        "screenOrientation": {"type": "portraitPrimary" if upright else "landscapePrimary",
                              "angle": 0 if upright else 90}})
    page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def touch(page, kind, points=()):
    page.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
        {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})


def tap(page, x, y, hold):
    touch(page, "touchStart", [(x, y)])
    time.sleep(hold)
    touch(page, "touchEnd")


def drag(page, paths):
    """Fingers moved together along their paths of points, 16 ms a step."""
    touch(page, "touchStart", [path[0] for path in paths])
    for step in range(1, len(paths[0])):
        time.sleep(0.016)
        touch(page, "touchMove", [path[step] for path in paths])
    touch(page, "touchEnd")


def open_phone(browser, url, phone, upright):
    page = browser.new_page(WATCH + GESTURES + EARS)
    emulate(page, *phone[:3], upright)
    page.navigate(url)
    page.wait_for("window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT, "the first frame on the canvas")
    game = Game(page)
    game.locate()
    return page, game


def turn(page, game, phone, upright):
    """The phone turned: the page's size changes under the running game."""
    emulate(page, *phone[:3], upright)
    want = (phone[3] if upright else phone[4])[:3]
    deadline = time.monotonic() + 3
    while (game.locate(), *game.rect) != want and time.monotonic() < deadline:
        time.sleep(0.05)


def check_layout(page, game, phone, upright, cells):
    """The game where it must be, sharp, with nothing over it; the text beside it."""
    width, height, ratio = phone[:3]
    *want, text_shown = phone[3] if upright else phone[4]
    want = tuple(want)
    got = (game.scale, *game.rect)
    k, left, top = got
    log(f"  {width if upright else height}x{height if upright else width} at {ratio:g}, "
        f"{'upright' if upright else 'on its side'}: the game enlarged {k} times at ({left}, {top}) device pixels, "
        f"{CLIENT_W * k}x{CLIENT_H * k}")
    if got != want:
        raise Failure(f"expected the game enlarged {want[0]} times at ({want[1]}, {want[2]}), found {got}")
    # Every game pixel one k-by-k square (grab checks each), and the page's
    # own colour in the ring of device pixels around the canvas.
    client = game.wait_stable()
    ring = game.shot(left - 1, top - 1, CLIENT_W * k + 2, CLIENT_H * k + 2)
    edge = [ring[0], ring[-1]] + [row[:3] + row[-3:] for row in ring]
    if any(line != BACKGROUND * (len(line) // 3) for line in edge):
        raise Failure("the device pixels around the game are not all the page's background")
    log(f"    all {CLIENT_W * CLIENT_H} game pixels are sharp {k}x{k} squares; the ring around is the page's")
    board = cells.read_board(client)
    check_deal(board, "first frame")
    differing, _, _, places = text_golden.compare(client)
    if differing:
        raise Failure("the label and the counter line are not drawn as in tests/golden/text_lines.txt: "
                      + "; ".join(places))

    text = page.evaluate("""(() => {
        const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        const hint = document.getElementById('hint');
        return {title: box(document.getElementById('title')), hint: box(hint),
                shown: ['title', 'hint'].map(id => getComputedStyle(document.getElementById(id)).visibility),
                line: parseFloat(getComputedStyle(hint).lineHeight), w: innerWidth, h: innerHeight,
                words: hint.textContent};
    })()""")
    game_box = (left / ratio, top / ratio, (left + CLIENT_W * k) / ratio, (top + CLIENT_H * k) / ratio)
    for name, shown in zip(("title", "hint"), text["shown"]):
        box = text[name]
        if not text_shown:
            if shown != "hidden":
                raise Failure(f"the {name} is shown where there is no room for it, at {box}")
            continue
        if shown != "visible":
            raise Failure(f"the {name} is not shown")
        if box[0] < 0 or box[1] < 0 or box[2] > text["w"] or box[3] > text["h"]:
            raise Failure(f"the {name} at {box} is not all on the page")
        if box[0] < game_box[2] and game_box[0] < box[2] and box[1] < game_box[3] and game_box[1] < box[3]:
            raise Failure(f"the {name} at {box} lies over the game at {game_box}")
    if not text_shown:
        log("    no room for the title and the hint: neither is shown")
        return
    if not text["words"].startswith("Tap "):
        raise Failure(f"on a touch screen the hint says {text['words']!r}")
    if upright and text["hint"][3] - text["hint"][1] > 1.5 * text["line"]:
        raise Failure("the hint takes more than one line on an upright phone")
    log(f"    the title at {[round(v) for v in text['title']]} and the hint at {[round(v) for v in text['hint']]} "
        "CSS pixels, clear of the game")


def check_taps(page, game, cells):
    """Taps of each length on a tile beside the blank each move it, and the
    first tap's click is heard as well as the next ones'; a tap on NEW deals again."""
    shot = game.wait_stable()
    counter0 = counter_region(shot)
    board = cells.read_board(shot)
    page.wait_for("Module.files['/media/clic.wav'] instanceof Uint8Array", 10, "the click's file")
    for hold in TAP_HOLDS:
        for i in range(TAPS_EACH):
            choices = neighbours(board.index(0))
            mover = choices[i % len(choices)]
            tap(page, *game.page_point(*cell_centre(mover)), hold)
            shot, board = check_slide(cells, board, mover, shot, game.grab, f"a tap held {hold * 1000:.0f} ms",
                                      "the canvas")
            if hold == TAP_HOLDS[0] and i < 2:
                page.wait_for(f"window.__vorlaniEars.heard >= {i + 1}", 3,
                              f"the click of tap {i + 1} on the page's audio output")
                log(f"  tap {i + 1}'s click heard")
        log(f"  taps held {hold * 1000:.0f} ms: each of {TAPS_EACH} moved the tile")
    tap(page, *game.page_point(90, 206), TAP_HOLDS[0])
    game.wait_for(lambda c: counter_region(c) == counter0, "the counter line to show 0 again after a tap on NEW")
    fresh = cells.read_board(game.wait_stable())
    check_deal(fresh, "after NEW")
    log(f"  a {TAP_HOLDS[0] * 1000:.0f} ms tap on NEW dealt {board_text(fresh)}")


def check_gestures(page, game):
    """A double tap, a long press, a pull from the top, a swipe and a pinch:
    the page neither zooms, scrolls, reloads nor selects, the browser takes
    no pointer over, and no menu opens."""
    page.evaluate("window.__vorlaniStays = true")
    hint = page.evaluate("""(() => { const r = document.getElementById('hint').getBoundingClientRect();
                                      return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
    w, h = page.evaluate("[innerWidth, innerHeight]")
    mid = (w / 2, h / 2)

    def check(what):
        time.sleep(0.4)
        state = page.evaluate("""({scale: visualViewport.scale, x: scrollX, y: scrollY,
                                   top: visualViewport.offsetTop, selected: getSelection().toString(),
                                   stays: window.__vorlaniStays === true, seen: window.__vorlaniGestures})""")
        if not state["stays"]:
            raise Failure(f"{what} reloaded the page")
        if state["scale"] != 1 or state["top"] != 0:
            raise Failure(f"{what} zoomed the page to {state['scale']} (offset {state['top']})")
        if state["x"] != 0 or state["y"] != 0:
            raise Failure(f"{what} scrolled the page to ({state['x']}, {state['y']})")
        seen = state["seen"]
        if seen["cancels"]:
            raise Failure(f"{what}: the browser took the touch over (pointercancel) for a pan or a zoom")
        if seen["selections"] or state["selected"]:
            raise Failure(f"{what} began a selection ({state['selected']!r})")
        if not all(seen["menus"]):
            raise Failure(f"{what}: a context menu was let open")
        log(f"  {what}: no zoom, scroll, reload, selection or menu")

    for where, point in (("the hint", hint), ("the game", mid)):
        tap(page, *point, 0.03)
        time.sleep(0.08)
        tap(page, *point, 0.03)
        check(f"a double tap on {where}")
    tap(page, *hint, 1.0)
    check("a long press on the hint")
    drag(page, [[(w / 2, 5 + y) for y in range(0, int(h * 0.7), 40)]])
    check("a pull down from the top")
    drag(page, [[(w / 2, h - 5 - y) for y in range(0, int(h * 0.7), 40)]])
    check("a swipe up")
    drag(page, [[(mid[0] - 40 - d, mid[1] - d) for d in range(0, 120, 10)],
                [(mid[0] + 40 + d, mid[1] + d) for d in range(0, 120, 10)]])
    check("a pinch")
    # Headless Chromium makes no menu of a long touch; a right press asks for one the same way.
    page.mouse("mousePressed", *hint, "right", 2)
    page.mouse("mouseReleased", *hint, "right", 0)
    time.sleep(0.2)
    if not page.evaluate("window.__vorlaniGestures.menus.length"):
        raise Failure("a right press gave no contextmenu event to look at")
    check("a right press on the hint")
    # Nor does it pull to refresh: what a phone's browser reads for that.
    kept = page.evaluate("[document.documentElement, document.body].map(e => getComputedStyle(e).overscrollBehaviorY)")
    if kept != ["none", "none"]:
        raise Failure(f"the page lets a pull overscroll it (overscroll-behavior-y {kept})")


# Every shift of the page's layout from its start, as Chromium scores them.
SHIFTS = r"""
(() => {
  const shifts = window.__vorlaniShifts = [];
  new PerformanceObserver(list => {
    for (const e of list.getEntries()) shifts.push([e.value, e.sources.map(s => s.node ? s.node.id || s.node.nodeName : '')]);
  }).observe({type: 'layout-shift', buffered: true});
})();
"""
# The desktop's windows beside the phones: Lighthouse's desktop and a small one.
DESKTOPS = [(1350, 940, 1), (800, 600, 1)]
# A slow line: 10 Mbit/s each way with a 40 ms round trip, the CPU four times slower.
SLOW = {"offline": False, "latency": 40, "downloadThroughput": 10e6 / 8, "uploadThroughput": 10e6 / 8}


def check_shifts(browser, url):
    """The title and the hint are where they stay before the game comes: no
    layout shift at any size of the phones' table or the desktop's, on a
    fast line and a slow one."""
    sizes = [(w, h, r, True, True) for w, h, r, *_ in PHONES] + [(w, h, r, False, True) for w, h, r, *_ in PHONES]
    sizes += [(w, h, r, True, False) for w, h, r in DESKTOPS]
    for slow in (False, True):
        readings = []
        for width, height, ratio, upright, phone in sizes:
            page = browser.new_page(WATCH + SHIFTS)
            if phone:
                emulate(page, width, height, ratio, upright)
            else:
                page.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                  "deviceScaleFactor": ratio, "mobile": False})
            if slow:
                page.send("Network.enable")
                page.send("Network.setCacheDisabled", {"cacheDisabled": True})
                page.send("Network.emulateNetworkConditions", SLOW)
                page.send("Emulation.setCPUThrottlingRate", {"rate": 4})
            page.navigate(url)
            page.wait_for("window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT * 2, "the first frame")
            time.sleep(0.5)
            shifts = page.evaluate("window.__vorlaniShifts")
            total = sum(v for v, _ in shifts)
            w, h = (width, height) if upright else (height, width)
            readings.append(f"{w}x{h}@{ratio:g} {total:.3f}")
            if shifts:
                raise Failure(f"at {w}x{h}, ratio {ratio:g}{', on a slow line' if slow else ''} the layout shifted "
                              f"by {total:.3f}: " + "; ".join(f"{v:.4f} ({', '.join(n)})" for v, n in shifts))
            check_problems(page)
            page.close()
        log(f"  layout shift on a {'slow' if slow else 'fast'} line: " + ", ".join(readings))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    args = ap.parse_args()
    try:
        if not os.path.isfile(os.path.join(args.site, "index.html")):
            raise Failure(f"no index.html in {args.site} (scripts/web builds the site)")
        cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
        with serve.Server(args.site) as server, devtools.Chromium() as browser:
            log(f"the page at {server.url}, from {args.site}")
            for phone in PHONES:
                for upright in (True, False):
                    page, game = open_phone(browser, server.url, phone, upright)
                    check_layout(page, game, phone, upright, cells)
                    check_problems(page)
                    page.close()
            log("the layout from the start, at each size")
            check_shifts(browser, server.url)
            log(f"playing by touch on the {PHONES[0][0]}x{PHONES[0][1]} phone, upright")
            page, game = open_phone(browser, server.url, PHONES[0], True)
            check_taps(page, game, cells)
            log("  turned on its side mid-game")
            turn(page, game, PHONES[0], upright=False)
            check_layout(page, game, PHONES[0], False, cells)
            turn(page, game, PHONES[0], upright=True)
            check_gestures(page, game)
            check_problems(page)
            page.close()
    except (Failure, devtools.DevToolsError) as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
