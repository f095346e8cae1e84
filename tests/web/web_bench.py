#!/usr/bin/env python3
"""Figures of the browser edition: what a player downloads, how soon the
first frame is on the canvas, and what an idle tab costs.

    tests/web/web_bench.py [--site build/web] [--loads 5] [--seconds 10]

- Download: every file of the site, as it is and gzip-compressed (level 9,
  as a web server would send it), and the totals.
- First frame: from the start of the page's load to the first picture put on
  the canvas, over fresh loads with the browser's cache off (median, min, max).
- Idle CPU: CPU seconds of all of Chromium's processes over the given time,
  with the game's tab open and with a blank tab, and the difference.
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


def sizes(site):
    print("download (bytes)                      as is    gzip -9")
    total = packed = 0
    for folder, _, files in sorted(os.walk(site)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            small = len(gzip.compress(data, 9, mtime=0))
            total += len(data)
            packed += small
            print(f"  {os.path.relpath(path, site):30} {len(data):9} {small:10}")
    print(f"  {'total':30} {total:9} {packed:10}")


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


def cpu_seconds(pids):
    ticks = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def idle_cpu(browser, url, seconds):
    page = browser.new_page()
    page.navigate(url)
    time.sleep(2)  # past the load and the first frames
    pids = process_tree(browser.proc.pid)
    before = cpu_seconds(pids)
    time.sleep(seconds)
    used = cpu_seconds(pids) - before
    page.close()
    return used


def first_frames(browser, url, loads):
    times = []
    for _ in range(loads):
        page = browser.new_page(browser_test.WATCH)
        page.send("Network.enable")
        page.send("Network.setCacheDisabled", {"cacheDisabled": True})
        page.navigate(url)
        times.append(page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame"))
        page.close()
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--loads", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=10.0)
    args = ap.parse_args()
    sizes(args.site)
    with serve.Server(args.site) as server, devtools.Chromium() as browser:
        times = first_frames(browser, server.url, args.loads)
        print(f"first frame after the load began (ms, {args.loads} loads, cache off): median "
              f"{statistics.median(times):.0f}, min {min(times):.0f}, max {max(times):.0f}")
        game = idle_cpu(browser, server.url, args.seconds)
        blank = idle_cpu(browser, "about:blank", args.seconds)
    print(f"Chromium's CPU over {args.seconds:.0f} s idle: game tab {game:.2f} s, blank tab {blank:.2f} s, "
          f"the game's share {game - blank:.2f} s ({(game - blank) / args.seconds:.1%} of a core)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
