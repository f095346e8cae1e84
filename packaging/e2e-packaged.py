#!/usr/bin/env python3
"""The end-to-end game test (tests/e2e/e2e.py) on the game as a package
installs it: started the way a player starts it, from a folder whose media/
is empty, so it has to find the media the package brought.

    e2e-packaged.py --launcher /usr/games/vorlani
    e2e-packaged.py --wine DIR/Vorlani.exe --prefix WINEPREFIX

With --wine the exe starts in its own folder, as a double-click starts it.
The board is read against the tile picture of this source tree, so a stale or
wrong picture in the package fails too. Exits non-zero on the first failure.
"""

import argparse
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(here)
sys.path.insert(0, os.path.join(source, "tests", "e2e"))
import e2e  # noqa: E402
import xsession  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    kind = ap.add_mutually_exclusive_group(required=True)
    kind.add_argument("--launcher", help="the installed launcher")
    kind.add_argument("--wine", metavar="VORLANI_EXE", help="Vorlani.exe in an unpacked folder")
    ap.add_argument("--prefix", help="the Wine prefix (with --wine)")
    args = ap.parse_args()
    if args.wine and not args.prefix:
        ap.error("--wine needs --prefix")

    target = os.path.abspath(args.launcher or args.wine)
    if not os.path.isfile(target):
        print(f"FAIL: nothing at {target}", file=sys.stderr)
        return 1

    cells = e2e.Cells(e2e.load_bmp(os.path.join(source, "media", "number.bmp")))
    empty = tempfile.mkdtemp(prefix="vorlani-nomedia-")
    # e2e starts the program in a fresh folder with a copy of this media/:
    # with an empty one the game sees no media beside it.
    e2e.MEDIA = empty

    disp = xsession.Display()
    if args.wine:
        argv = ["sh", "-c", 'cd "$(dirname "$1")" && exec wine "./$(basename "$1")"', "sh", target]
    else:
        argv = [target]
    e2e.log(f"{'Wine' if args.wine else 'Linux'}: {target} on display {disp.name}, "
            "started from a folder without media")
    try:
        with xsession.Program(disp, argv, args.prefix if args.wine else None) as run:
            e2e.play(disp, cells, run.argv, run.env)
    except e2e.Failure as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1
    finally:
        disp.close()
        os.rmdir(empty)
    e2e.log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
