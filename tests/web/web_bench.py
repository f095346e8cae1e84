#!/usr/bin/env python3
"""Figures of the browser edition against their goals: what a player
downloads, how soon the first frame is on the canvas, and what an idle tab
costs.

    tests/web/web_bench.py [--site build/web] [--loads 7] [--seconds 10]

- Download: every file of the site, as it is and gzip-compressed at level 9
  (as web/serve.py sends it, and a web server set up for it would), and the
  totals: of what one load of the page fetches (read off DevTools: the page,
  the program, the media, the font, the favicon, the manifest and the icon
  the browser takes from it; a file fetched twice counts twice), and of the whole site, which the service
  worker keeps after the first visit. Goals: the page's load 250 KB or less
  compressed, the wasm 120 KB.
- First frame: from the start of the page's load to the first picture put on
  the canvas, with the browser's cache off and its service worker bypassed,
  over fresh loads (after one that
  is not counted), served on 127.0.0.1 as it is, and through DevTools' network
  emulation at 10 Mbit/s each way with a 40 ms round trip. Median, min and
  max; goals for the median: 60 ms and 450 ms.
- Idle CPU: CPU seconds of all of Chromium's processes, and of its renderer
  processes alone, over the given time with the game's tab open, with a
  blank tab, and with a page that does nothing but run a 10 ms timer, in
  rounds (each round the three one after another; median, min and max):
  what the game's tab takes beyond the blank one, as a multiple of what the
  timer's takes (goal: 1.2 or less), and the game's renderer CPU as a
  multiple of the blank tab's (goal: 1.2 or less; the game rests while
  nothing happens).
"""

import argparse
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "web"))
import browser_test  # noqa: E402
import devtools  # noqa: E402
import serve  # noqa: E402


KB = 1000
GOAL_TOTAL_GZIP = 250 * KB
GOAL_WASM_GZIP = 120 * KB
GOAL_FIRST_FRAME_LOCAL = 60  # ms
GOAL_FIRST_FRAME_THROTTLED = 450  # ms
GOAL_IDLE_RATIO = 1.2
GOAL_RENDERER_RATIO = 1.2
# 10 Mbit/s each way with a 40 ms round trip, as DevTools emulates a network.
THROTTLED = {"offline": False, "latency": 40, "downloadThroughput": 10e6 / 8, "uploadThroughput": 10e6 / 8}
# A page that does nothing but run a timer every 10 ms, as the game's loop rests between frames.
TIMER_PAGE = "data:text/html,<title>timer</title><script>(function tick(){setTimeout(tick,10)})()</script>"


def verdict(value, goal, unit):
    return f"goal {goal:g}{unit} or less: {'met' if value <= goal else 'NOT met'}"


def sizes(site):
    """Each file of the site (path inside it: bytes as is, gzip -9), printed."""
    print("download (bytes)                      as is    gzip -9")
    table = {}
    for folder, _, files in sorted(os.walk(site)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            relative = os.path.relpath(path, site).replace(os.sep, "/")
            table[relative] = (len(data), len(gzip.compress(data, 9, mtime=0)))
            print(f"  {relative:30} {table[relative][0]:9} {table[relative][1]:10}")
    print(f"  {'the whole site':30} {sum(v[0] for v in table.values()):9} {sum(v[1] for v in table.values()):10}")
    return table


def page_files(browser, url, site):
    """The files of the site one load of the page fetches, first frame and a
    second after: a name for each response, so one fetched twice is there twice."""
    page = browser.new_page(browser_test.WATCH)
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    page.send("Network.setBypassServiceWorker", {"bypass": True})
    page.navigate(url)
    page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame")
    page.pump(1.0)
    page.close()
    names = []
    for address in page.responses:
        if address.startswith(url):
            name = address[len(url):].split("?")[0] or "index.html"
            if os.path.isfile(os.path.join(site, name)):
                names.append(name)
    return names


def report_sizes(table, fetched):
    packed = sum(table[name][1] for name in fetched)
    left = sorted(set(table) - set(fetched))
    twice = sorted(name for name in set(fetched) if fetched.count(name) > 1)
    print(f"one load of the page fetches {len(set(fetched))} of the files in {len(fetched)} responses, "
          f"{packed / KB:.1f} KB compressed; {verdict(packed / KB, GOAL_TOTAL_GZIP / KB, ' KB')}")
    print(f"  for each file fetched: {', '.join(f'{name} {table[name][1] / KB:.1f}' for name in sorted(set(fetched)))}"
          + (f"; more than once: {', '.join(twice)}" if twice else ""))
    print(f"  the service worker also keeps: {', '.join(left) or 'nothing'}")
    wasm = sum(packed for name, (_, packed) in table.items() if name.endswith(".wasm"))
    print(f"the wasm compressed: {wasm / KB:.1f} KB; {verdict(wasm / KB, GOAL_WASM_GZIP / KB, ' KB')}")


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_times(pids):
    """CPU time of every thread of the processes, {(pid, thread): seconds},
    from the scheduler's own count in nanoseconds (the ticks of
    /proc/PID/stat are too coarse for an idle tab)."""
    times = {}
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    times[(pid, task)] = int(f.read().split()[0]) / 1e9
            except (OSError, ValueError, IndexError):
                pass
    return times


def renderers(pids):
    """Those of the processes that are Chromium's renderers."""
    found = set()
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    found.add(pid)
        except OSError:
            pass
    return found


def idle_cpu(browser, url, seconds):
    """Chromium's CPU seconds over `seconds` with a tab on `url`, all its
    processes and its renderers alone: what each thread alive at the end
    used since the start (a thread that ends meanwhile takes its count with
    it)."""
    page = browser.new_page()
    page.send("Network.setBypassServiceWorker", {"bypass": True})
    page.navigate(url)
    time.sleep(2)  # past the load and the first frames
    before = cpu_times(process_tree(browser.proc.pid))
    time.sleep(seconds)
    pids = process_tree(browser.proc.pid)
    after = cpu_times(pids)
    page.close()
    rendering = renderers(pids)
    used = {key: t - before.get(key, 0.0) for key, t in after.items()}
    return sum(used.values()), sum(t for (pid, _), t in used.items() if pid in rendering)


def first_frames(browser, url, loads, network=None):
    times = []
    for _ in range(loads + 1):
        page = browser.new_page(browser_test.WATCH)
        page.send("Network.enable")
        page.send("Network.setCacheDisabled", {"cacheDisabled": True})
        page.send("Network.setBypassServiceWorker", {"bypass": True})  # every load from the server
        if network:
            page.send("Network.emulateNetworkConditions", network)
        page.navigate(url)
        times.append(page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame"))
        page.close()
    return times[1:]  # the first load starts the browser's processes and is not counted


def report_first_frames(what, times, goal):
    median = statistics.median(times)
    print(f"first frame {what} (ms, {len(times)} loads, cache off): median {median:.0f}, "
          f"min {min(times):.0f}, max {max(times):.0f}; {verdict(median, goal, ' ms')}")
    print("  each load: " + " ".join(f"{t:.0f}" for t in times))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--loads", type=int, default=7)
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=3, help="rounds of the idle CPU measurement")
    ap.add_argument("--idle-only", action="store_true", help="only the idle CPU")
    args = ap.parse_args()
    table = sizes(args.site) if not args.idle_only else None
    rounds = []
    with serve.Server(args.site) as server, devtools.Chromium() as browser:
        if not args.idle_only:
            report_sizes(table, page_files(browser, server.url, args.site))
            report_first_frames("on 127.0.0.1", first_frames(browser, server.url, args.loads),
                                GOAL_FIRST_FRAME_LOCAL)
            report_first_frames("at 10 Mbit/s, 40 ms round trip",
                                first_frames(browser, server.url, args.loads, THROTTLED), GOAL_FIRST_FRAME_THROTTLED)
        for _ in range(args.rounds):
            rounds.append({what: idle_cpu(browser, url, args.seconds)
                           for what, url in (("game", server.url), ("blank", "about:blank"), ("timer", TIMER_PAGE))})

    def spread(values, digits=2):
        return (f"median {statistics.median(values):.{digits}f} (min {min(values):.{digits}f}, "
                f"max {max(values):.{digits}f})")

    print(f"Chromium's CPU over {args.seconds:.0f} s idle, {len(rounds)} rounds (s, all processes / renderers):")
    for r in rounds:
        print("  " + ", ".join(f"{what} {r[what][0]:.3f} / {r[what][1]:.3f}" for what in ("game", "blank", "timer")))
    beyond = [r["game"][0] - r["blank"][0] for r in rounds]
    print(f"  the game's tab beyond a blank one: {spread(beyond)} s "
          f"({statistics.median(beyond) / args.seconds:.1%} of a core)")
    ratios = [(r["game"][0] - r["blank"][0]) / (r["timer"][0] - r["blank"][0]) for r in rounds
              if r["timer"][0] > r["blank"][0]]
    if ratios:
        ratio = statistics.median(ratios)
        print(f"  the game's tab as a multiple of the timer's: {spread(ratios)}; "
              f"{verdict(ratio, GOAL_IDLE_RATIO, '')}")
    else:
        print("  the timer's tab took no more than a blank one here: no multiple to give")
    renderer = [r["game"][1] / r["blank"][1] for r in rounds if r["blank"][1] > 0]
    if renderer:
        print(f"  the game's renderer CPU as a multiple of the blank tab's: {spread(renderer)}; "
              f"{verdict(statistics.median(renderer), GOAL_RENDERER_RATIO, '')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
