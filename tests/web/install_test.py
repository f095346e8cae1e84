#!/usr/bin/env python3
"""The browser edition installed and played offline, in headless Chromium.

    install_test.py [--site build/web] [--version 1.0.0] [--cmake cmake]

The site is served from a copy on a free port of 127.0.0.1 (a secure context,
as service workers need). After one visit: Chromium finds nothing that keeps
the page from being installed; the service worker holds every file of the
site in one cache named after the release (--version, the project's). Then
the server stops and the network is emulated offline, and a reload must play:
the board read off the canvas, a tile moved. Then a second build with another
version (its sw.js written by web/service-worker.cmake, as the build writes
it, and a mark in its index.html) is served at the same address: the first
reload must show it, its cache must replace the first, and offline again it
must be the one that plays.
Exits non-zero with a message on the first thing that is wrong.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from pages import ROOT  # first: it puts the harness and web/ on the import path
import devtools  # noqa: E402
import serve  # noqa: E402
from browser_test import FIRST_FRAME_TIMEOUT, Game, check_problems, open_game  # noqa: E402
from harness import MEDIA  # noqa: E402
from harness.playthrough import Cells, Failure, board_text, check_deal, check_slide, load_bmp, neighbours  # noqa: E402

SECOND_VERSION = "99.0.0"
MARK = '<meta name="vorlani-build" content="second">'
CACHE_TIMEOUT = 30.0


def log(msg):
    print(msg, flush=True)


def site_files(site):
    """Every file of the site but the service worker, as paths inside it."""
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != "sw.js":
                found.append(path)
    return sorted(found)


def caches(page):
    """{cache name: [paths inside the site]} of this origin's caches."""
    return page.evaluate("""(async () => {
        const out = {};
        for (const name of await caches.keys()) {
            const keys = await (await caches.open(name)).keys();
            out[name] = keys.map(r => new URL(r.url).pathname.slice(1)).sort();
        }
        return out;
    })()""")


def wait_for_cache(page, release, files, what):
    """Waits until the origin holds exactly one cache, the release's, with every file."""
    deadline = time.monotonic() + CACHE_TIMEOUT
    while True:
        held = caches(page)
        names = list(held)
        if len(names) == 1 and names[0].startswith(f"vorlani-{release}-") and held[names[0]] == files:
            controlled = page.evaluate("navigator.serviceWorker.controller !== null")
            if controlled:
                log(f"  {what}: one cache, {names[0]}, with all {len(files)} files; the page is controlled by sw.js")
                return names[0]
        if time.monotonic() > deadline:
            raise Failure(f"{what}: after {CACHE_TIMEOUT:.0f} s the caches are "
                          + ", ".join(f"{n} ({len(v)} files)" for n, v in held.items())
                          + f"; expected only vorlani-{release}-... with {len(files)} files")
        page.pump(0.2)


def check_installable(page):
    errors = page.send("Page.getInstallabilityErrors").get("installabilityErrors", [])
    log(f"  Page.getInstallabilityErrors: {errors or 'none'}")
    if errors:
        raise Failure("Chromium would not install the page: "
                      + "; ".join(f"{e.get('errorId')} {e.get('errorArguments', '')}" for e in errors))
    manifest = page.send("Page.getAppManifest")
    if manifest.get("errors"):
        raise Failure(f"the manifest has errors: {manifest['errors']}")
    if not manifest.get("url", "").endswith("/manifest.webmanifest"):
        raise Failure(f"the page names no manifest (found {manifest.get('url')!r})")


def set_offline(page, offline):
    page.send("Network.enable")
    page.send("Network.emulateNetworkConditions", {"offline": offline, "latency": 0,
                                                    "downloadThroughput": -1, "uploadThroughput": -1})


def reload_plays(page, cells, second):
    """A reload plays: the board is read, a press moves a tile. `second`: the
    page must be the second build's."""
    page.reload()
    page.wait_for("window.__vorlaniWatch.firstFrame !== null", FIRST_FRAME_TIMEOUT, "the first frame on the canvas")
    game = Game(page)
    game.locate()
    marked = page.evaluate("document.querySelector('meta[name=vorlani-build]') !== null")
    if marked != second:
        raise Failure("the page shown is the " + ("second" if marked else "first")
                      + " build's; expected the " + ("second" if second else "first"))
    shot = game.wait_stable()
    board = cells.read_board(shot)
    check_deal(board, "after the reload")
    mover = neighbours(board.index(0))[0]
    game.press_cell(mover)
    _, after = check_slide(cells, board, mover, shot, game.grab, "a press", "the canvas")
    log(f"  the reload dealt {board_text(board)}, a press moved tile {board[mover]}: {board_text(after)}")


def second_build(site, into, cmake, files):
    """The site as a build of another version would make it."""
    shutil.copytree(site, into, dirs_exist_ok=True)
    index = os.path.join(into, "index.html")
    with open(index) as f:
        text = f.read()
    with open(index, "w") as f:
        f.write(text.replace("<head>", "<head>\n" + MARK, 1))
    subprocess.run([cmake, f"-DSITE={into}", f"-DVERSION={SECOND_VERSION}", f"-DFILES={';'.join(files)}",
                    "-P", os.path.join(ROOT, "web", "service-worker.cmake")], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web"))
    ap.add_argument("--version", default="1.0.0", help="the release the build's cache is named after")
    ap.add_argument("--cmake", default="cmake")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="vorlani-install-")
    try:
        if not os.path.isfile(os.path.join(args.site, "sw.js")):
            raise Failure(f"no sw.js in {args.site} (scripts/web builds the site)")
        cells = Cells(load_bmp(os.path.join(MEDIA, "number.bmp")))
        first, second = os.path.join(work, "first"), os.path.join(work, "second")
        shutil.copytree(args.site, first)
        files = site_files(first)
        with devtools.Chromium() as browser:
            with serve.Server(first) as server:
                url, port = server.url, server.httpd.server_address[1]
                log(f"the page at {url}, from a copy of {args.site}")
                page, _ = open_game(browser, url)
                wait_for_cache(page, args.version, files, "after one visit")
                check_installable(page)
                check_problems(page)
            log("the server stopped, the network emulated offline")
            set_offline(page, True)
            reload_plays(page, cells, second=False)

            second_build(first, second, args.cmake, files)
            with serve.Server(second, port):
                log(f"a second build, version {SECOND_VERSION}, served at the same address; online again")
                set_offline(page, False)
                page.reload()
                # The one reload after the new build shows it, not the copy the service worker holds.
                if not page.evaluate("document.querySelector('meta[name=vorlani-build]') !== null"):
                    raise Failure("the first reload after a new build showed the build before it")
                log("  the first reload shows the new build")
                wait_for_cache(page, SECOND_VERSION, files, "after the second build was served")
            log("the server stopped again, offline")
            set_offline(page, True)
            reload_plays(page, cells, second=True)
            check_problems(page)
            page.close()
    except (Failure, devtools.DevToolsError, subprocess.CalledProcessError) as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
