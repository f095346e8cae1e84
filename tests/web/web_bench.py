#!/usr/bin/env python3
"""Figures of the browser edition against their goals, side by side with
another build of the site (a build of today's main, --baseline) measured by
the same server in the same minutes: what a player downloads, how soon the
first frame is on the canvas, Lighthouse's scores, and what an idle tab costs.

    tests/web/web_bench.py [--site build/web] [--baseline SITE] [--loads 9]
                           [--lighthouse 3] [--seconds 10] [--rest-rounds 5] [--short]

- Download: every file of the site, as it is and compressed as web/serve.py
  sends it (brotli; gzip -9 beside it), and each file the page carries
  inside it on its own, the wasm at most 120 KB; then what
  goes on the wire, counted by the server (headers and bodies): one load of
  the page (cache off, service worker bypassed, until the first frame and its
  sounds are in and a second after: the page, which carries the program,
  the tile picture and the glyphs, the sounds, the favicon, the manifest and
  the icon the browser takes from it),
  and the first visit with
  the offline copy (a fresh profile, until the service worker's cache holds
  every file). Goals: 175 KB and 200 KB.
- First frame: from the start of the page's load to the first picture put on
  the canvas, with the browser's cache off and its service worker bypassed,
  over fresh loads of each site in turn (after one each that is not
  counted), on 127.0.0.1 as it is and through DevTools' network emulation at
  10 Mbit/s each way with a 40 ms round trip. Median, min and max; goals for
  the median against the baseline's: 0.8 and 0.66.
- Lighthouse (tests/web/node_modules, which scripts/bootstrap installs) on
  the phone it emulates and on a desktop, each site in turn: the four
  categories' scores and the largest paint, median, min and max. Goals: 100
  in every category, the phone's largest paint under 1.2 s.
- Idle CPU: CPU seconds of all of Chromium's processes, and of its renderer
  processes alone, over the given time with the game's tab open (each site's
  in turn), with a blank tab, and with a page that does nothing but run a
  10 ms timer, in rounds (each round all of them one after another; median,
  min and max): what the game's tab takes beyond the blank one, as a
  multiple of what the timer's takes (goal: 1.2 or less), and the game's
  renderer CPU as a multiple of the blank tab's (goal: 1.2 or less; the game
  rests while nothing happens). --idle-only measures this alone.
- The page at rest: its renderer's CPU over 30 s once it is loaded and its
  first frame drawn, with no input, as a multiple of a blank tab's renderer
  over the same rounds (5; --rest-rounds), median, min and max. --short
  runs every part briefly (2 rounds of 10 s here).
"""

import argparse
import base64
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from pages import HERE, ROOT  # first: it puts the harness and web/ on the import path
import browser_test  # noqa: E402
import devtools  # noqa: E402
import install_test  # noqa: E402
import serve  # noqa: E402

KB = 1000
GOAL_WASM = 120 * KB
GOAL_LOAD = 175 * KB
GOAL_FIRST_VISIT = 200 * KB
GOAL_FIRST_FRAME_LOCAL = 0.8  # of the baseline's
GOAL_FIRST_FRAME_THROTTLED = 0.66
GOAL_LIGHTHOUSE_LCP = 1200  # ms, on the phone
GOAL_IDLE_RATIO = 1.2
GOAL_RENDERER_RATIO = 1.2
# 10 Mbit/s each way with a 40 ms round trip, as DevTools emulates a network.
THROTTLED = {"offline": False, "latency": 40, "downloadThroughput": 10e6 / 8, "uploadThroughput": 10e6 / 8}
# A page that does nothing but run a timer every 10 ms, as the game's loop rests between frames.
TIMER_PAGE = "data:text/html,<title>timer</title><script>(function tick(){setTimeout(tick,10)})()</script>"
LIGHTHOUSE = os.path.join(HERE, "node_modules", ".bin", "lighthouse")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
SOUNDS_IN = browser_test.SOUNDS_IN


def spread(values, unit="", digits=0):
    return (f"median {statistics.median(values):.{digits}f}{unit} (min {min(values):.{digits}f}, "
            f"max {max(values):.{digits}f}, n={len(values)})")


def met(ok):
    return "met" if ok else "NOT met"


def sizes(site):
    """Each file of the site (path inside it: bytes as is, brotli, gzip -9), printed."""
    print(f"download (bytes) of {site}: as is, brotli 11 (as serve.py sends it), gzip -9")
    table = {}
    for folder, _, files in sorted(os.walk(site)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            relative = os.path.relpath(path, site).replace(os.sep, "/")
            br = len(serve.brotli.compress(data, quality=11)) if serve.brotli else 0
            table[relative] = (len(data), br, len(gzip.compress(data, 9, mtime=0)))
            print(f"  {relative:30} {table[relative][0]:9} {br:9} {table[relative][2]:9}")
    print(f"  {'the whole site':30} " + " ".join(f"{sum(v[i] for v in table.values()):9}" for i in range(3)))
    # What the page carries inside it (web/pack_page.py), each file on its own.
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        page = f.read()
    for name, text in browser_test.CARRIED.findall(page):
        data = base64.b64decode(text)
        br = len(serve.brotli.compress(data, quality=11)) if serve.brotli else 0
        table["index.html carries " + name] = (len(data), br, len(gzip.compress(data, 9, mtime=0)))
        print(f"  {'  carried: ' + name:30} {len(data):9} {br:9} {table['index.html carries ' + name][2]:9}")
    wasm = sum(v[1] or v[2] for name, v in table.items() if name.endswith(".wasm"))
    print(f"the wasm compressed: {wasm / KB:.1f} KB; goal {GOAL_WASM / KB:.0f} KB or less: {met(wasm <= GOAL_WASM)}")
    return table


class Counting(serve.Handler):
    """serve.py's handler, counting what it writes (headers and bodies) for each file asked for."""
    lock = threading.Lock()
    sent = []  # [(path, bytes)], shared by every server of this process; each Bench reads its own marks

    def setup(self):
        super().setup()
        write = self.wfile.write
        handler = self

        def counted(data):
            with Counting.lock:
                Counting.sent.append((handler.server.server_address[1], handler.path.split("?")[0], len(data)))
            return write(data)

        self.wfile.write = counted


class Site:
    """One site served by its own server of serve.py's kind, whose bytes on the wire are counted."""

    def __init__(self, name, folder):
        self.name, self.folder = name, folder
        self.server = serve.Server(folder, handler=Counting)

    def __enter__(self):
        self.server.__enter__()
        self.url = self.server.url
        self.port = self.server.httpd.server_address[1]
        return self

    def __exit__(self, *exc):
        self.server.__exit__(*exc)

    def mark(self):
        with Counting.lock:
            return len(Counting.sent)

    def since(self, mark):
        """{path: bytes} this server sent since the mark."""
        with Counting.lock:
            taken = Counting.sent[mark:]
        out = {}
        for port, path, n in taken:
            if port == self.port:
                out[path] = out.get(path, 0) + n
        return out


def fresh_page(browser, network=None, bypass=True):
    page = browser.new_page(browser_test.WATCH)
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    if bypass:
        page.send("Network.setBypassServiceWorker", {"bypass": True})  # every load from the server
    if network:
        page.send("Network.emulateNetworkConditions", network)
    return page


def one_load(browser, site):
    """{path: bytes on the wire} of one load of the page: until the first
    frame and the sounds are in, and a second after."""
    mark = site.mark()
    page = fresh_page(browser)
    page.navigate(site.url)
    page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame")
    try:
        page.wait_for(SOUNDS_IN, 10, "the sounds")
    except devtools.DevToolsError:
        pass  # a page that hands the program its files otherwise
    page.pump(1.0)
    page.close()
    return site.since(mark)


def first_visit(site, files):
    """{path: bytes on the wire} of a first visit in a fresh profile, until
    the service worker's cache holds every file of the site."""
    mark = site.mark()
    with devtools.Chromium() as browser:
        page = browser.new_page(browser_test.WATCH)
        page.navigate(site.url)
        page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            held = install_test.caches(page)
            if any(v == files for v in held.values()):
                break
            page.pump(0.2)
        page.pump(1.0)
        page.close()
    return site.since(mark)


def report_wire(sites, loads, visits):
    print("on the wire, counted by the server (headers and bodies)")
    totals = {}
    for site in sites:
        load_totals = [sum(v.values()) for v in loads[site.name]]
        visit_totals = [sum(v.values()) for v in visits[site.name]]
        totals[site.name] = (statistics.median(load_totals), statistics.median(visit_totals))
        files = loads[site.name][-1]
        print(f"  {site.name}: one load {spread([t / KB for t in load_totals], ' KB', 1)} in {len(files)} files; "
              f"the first visit with the offline copy {spread([t / KB for t in visit_totals], ' KB', 1)}")
        print("    one load, each file: " + ", ".join(f"{path.lstrip('/') or 'index.html'} {n / KB:.1f}"
                                                     for path, n in sorted(files.items())))
    ours = totals[sites[0].name]
    print(f"  one load: goal {GOAL_LOAD / KB:.0f} KB or less: {met(ours[0] <= GOAL_LOAD)}; the first visit: goal "
          f"{GOAL_FIRST_VISIT / KB:.0f} KB or less: {met(ours[1] <= GOAL_FIRST_VISIT)}")


def first_frames(browser, sites, loads, network=None):
    """{site: [ms]}, the sites loaded in turn."""
    times = {site.name: [] for site in sites}
    for i in range(loads + 1):
        for site in sites:
            page = fresh_page(browser, network)
            page.navigate(site.url)
            t = page.wait_for("window.__vorlaniWatch.firstFrame", 20, "the first frame")
            page.close()
            if i:  # the first load of each starts the browser's processes and is not counted
                times[site.name].append(t)
    return times


def report_first_frames(what, times, goal):
    names = list(times)
    print(f"first frame {what} (ms, cache off)")
    for name in names:
        print(f"  {name}: {spread(times[name], ' ms')}; each load: " + " ".join(f"{t:.0f}" for t in times[name]))
    if len(names) > 1:
        ratio = statistics.median(times[names[0]]) / statistics.median(times[names[1]])
        print(f"  {names[0]} / {names[1]}: {ratio:.2f} of the median; goal {goal:g} or less: {met(ratio <= goal)}")


def lighthouse(url, desktop):
    """{category: score, 'lcp': ms} of one Lighthouse run, or None without Lighthouse."""
    out = tempfile.mkdtemp(prefix="vorlani-lighthouse-")
    try:
        report = os.path.join(out, "report.json")
        command = [LIGHTHOUSE, url, "--quiet", "--output=json", f"--output-path={report}",
                   "--only-categories=" + ",".join(CATEGORIES),
                   f"--chrome-flags=--headless=new --no-sandbox --user-data-dir={out}/profile"]
        if desktop:
            command.append("--preset=desktop")
        env = dict(os.environ, CHROME_PATH=devtools.find_chromium())
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240)
        with open(report) as f:
            r = json.load(f)
        got = {c: round(r["categories"][c]["score"] * 100) for c in CATEGORIES}
        got["lcp"] = r["audits"]["largest-contentful-paint"]["numericValue"]
        got["tbt"] = r["audits"]["total-blocking-time"]["numericValue"]
        got["cls"] = r["audits"]["cumulative-layout-shift"]["numericValue"]
        return got
    finally:
        shutil.rmtree(out, ignore_errors=True)


def report_lighthouse(sites, runs):
    if not os.path.exists(LIGHTHOUSE):
        print(f"Lighthouse: not installed ({LIGHTHOUSE}; scripts/bootstrap installs it with npm)")
        return
    for desktop in (False, True):
        what = "desktop" if desktop else "phone"
        results = {site.name: [] for site in sites}
        for _ in range(runs):
            for site in sites:
                results[site.name].append(lighthouse(site.url, desktop))
        print(f"Lighthouse 12.2.3 on the {what} it emulates ({runs} runs each)")
        for site in sites:
            rs = results[site.name]
            print(f"  {site.name}: " + ", ".join(f"{c} {spread([r[c] for r in rs])}" for c in CATEGORIES))
            print(f"    largest paint {spread([r['lcp'] for r in rs], ' ms')}, blocking time "
                  f"{spread([r['tbt'] for r in rs], ' ms')}, layout shift {spread([r['cls'] for r in rs], '', 3)}")
        ours = results[sites[0].name]
        all_100 = all(r[c] == 100 for r in ours for c in CATEGORIES)
        verdicts = f"100 in every category, every run: {met(all_100)}"
        if not desktop:
            lcp = statistics.median(r["lcp"] for r in ours)
            verdicts += f"; largest paint under {GOAL_LIGHTHOUSE_LCP} ms: {met(lcp < GOAL_LIGHTHOUSE_LCP)}"
        print(f"  {sites[0].name}: {verdicts}")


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


def report_idle(browser, sites, seconds, rounds):
    pages = [(site.name, site.url) for site in sites] + [("blank", "about:blank"), ("timer", TIMER_PAGE)]
    measured = [{name: idle_cpu(browser, url, seconds) for name, url in pages} for _ in range(rounds)]
    print(f"Chromium's CPU over {seconds:.0f} s idle, {rounds} rounds (s, all processes / renderers):")
    for r in measured:
        print("  " + ", ".join(f"{name} {r[name][0]:.3f} / {r[name][1]:.3f}" for name, _ in pages))
    for site in sites:
        print(f"  {site.name}:")
        beyond = [r[site.name][0] - r["blank"][0] for r in measured]
        print(f"    the game's tab beyond a blank one: {spread(beyond, ' s', 3)}")
        ratios = [(r[site.name][0] - r["blank"][0]) / (r["timer"][0] - r["blank"][0]) for r in measured
                  if r["timer"][0] > r["blank"][0]]
        if ratios:
            ratio = statistics.median(ratios)
            print(f"    as a multiple of the timer's: {spread(ratios, '', 2)}; goal {GOAL_IDLE_RATIO:g} or less: "
                  f"{met(ratio <= GOAL_IDLE_RATIO)}")
        renderer = [r[site.name][1] / r["blank"][1] for r in measured if r["blank"][1] > 0]
        if renderer:
            ratio = statistics.median(renderer)
            print(f"    the game's renderer CPU as a multiple of the blank tab's: {spread(renderer, '', 2)}; "
                  f"goal {GOAL_RENDERER_RATIO:g} or less: {met(ratio <= GOAL_RENDERER_RATIO)}")


def rest_cpu(browser, url, seconds):
    """The renderers' CPU seconds over `seconds` with a tab on `url` at rest:
    loaded, its first frame drawn (for the game) and a second more, no input."""
    page = browser.new_page(browser_test.WATCH)
    page.send("Network.setBypassServiceWorker", {"bypass": True})
    page.navigate(url)
    if url.startswith("http"):
        page.wait_for("window.__vorlaniWatch.firstFrame !== null", 20, "the first frame")
    time.sleep(1)
    pids = process_tree(browser.proc.pid)
    before = cpu_times(pids)
    time.sleep(seconds)
    pids = process_tree(browser.proc.pid)
    after = cpu_times(pids)
    page.close()
    rendering = renderers(pids)
    return sum(t - before.get(key, 0.0) for key, t in after.items() if key[0] in rendering)


def report_rest(browser, sites, seconds, rounds):
    """The page at rest: its renderer's CPU over `seconds`, as a ratio to a
    blank tab's over the same rounds (each round every site, then the blank)."""
    pages = [(site.name, site.url) for site in sites] + [("blank", "about:blank")]
    measured = [{name: rest_cpu(browser, url, seconds) for name, url in pages} for _ in range(rounds)]
    print(f"the page at rest: renderer CPU over {seconds:.0f} s, {rounds} rounds (s): "
          + "; ".join(", ".join(f"{name} {r[name]:.3f}" for name, _ in pages) for r in measured))
    for site in sites:
        ratios = [r[site.name] / r["blank"] for r in measured if r["blank"] > 0]
        if ratios:
            print(f"  {site.name}: its renderer at rest as a multiple of a blank tab's: {spread(ratios, '', 2)}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--baseline", help="another build of the site (today's main's), measured side by side")
    ap.add_argument("--loads", type=int, default=9)
    ap.add_argument("--lighthouse", type=int, default=3, help="runs of Lighthouse for each site and form (0: none)")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=3, help="rounds of the idle CPU measurement")
    ap.add_argument("--idle-only", action="store_true", help="only the idle CPU")
    ap.add_argument("--rest-rounds", type=int, default=5, help="rounds of the page at rest, 30 s each")
    ap.add_argument("--short", action="store_true",
                    help="a quick run, as CI's: 3 loads, one Lighthouse run, two rounds of 10 s at rest and idle")
    args = ap.parse_args()
    rest_seconds = 30.0
    if args.short:
        args.loads, args.lighthouse, args.seconds, args.rounds = 3, 1, 5.0, 2
        args.rest_rounds, rest_seconds = 2, 10.0
    folders = [("this build", args.site)] + ([("baseline", args.baseline)] if args.baseline else [])
    for _, folder in folders:
        if not os.path.isfile(os.path.join(folder, "index.html")):
            print(f"web_bench.py: no index.html in {folder} (scripts/web builds the site)", file=sys.stderr)
            return 1
    if not args.idle_only:
        sizes(args.site)
    sites = [Site(name, folder) for name, folder in folders]
    for site in sites:
        site.__enter__()
    try:
        # The first request of each file compresses it; the server keeps what it made.
        with devtools.Chromium() as browser:
            if args.idle_only:
                report_idle(browser, sites, args.seconds, args.rounds)
                return 0
            for site in sites:
                one_load(browser, site)
            loads = {site.name: [one_load(browser, site) for _ in range(3)] for site in sites}
            visits = {site.name: [first_visit(site, install_test.site_files(site.folder)) for _ in range(3)]
                      for site in sites}
            report_wire(sites, loads, visits)
            report_first_frames("on 127.0.0.1", first_frames(browser, sites, args.loads), GOAL_FIRST_FRAME_LOCAL)
            report_first_frames("at 10 Mbit/s, 40 ms round trip", first_frames(browser, sites, args.loads, THROTTLED),
                                GOAL_FIRST_FRAME_THROTTLED)
            if args.lighthouse:
                report_lighthouse(sites, args.lighthouse)
            if args.seconds > 0:
                report_idle(browser, sites, args.seconds, args.rounds)
            if args.rest_rounds > 0:
                report_rest(browser, sites, rest_seconds, args.rest_rounds)
    finally:
        for site in sites:
            site.__exit__(None, None, None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
