#!/usr/bin/env python3
"""The end-to-end play-through (harness.playthrough) on the game as a package
installs it: started the way a player starts it, from a folder whose media/
is empty, so it has to find the media the package brought.

    PYTHONPATH=CHECKOUT packaging/e2e-packaged.py --launcher /usr/games/vorlani
    PYTHONPATH=CHECKOUT packaging/e2e-packaged.py --wine DIR/Vorlani.exe --prefix WINEPREFIX

With --wine the exe starts in its own folder, as a double-click starts it.
The board is read against the tile picture of this source tree, so a stale or
wrong picture in the package fails too. Exits non-zero on the first failure.
"""

import argparse
import os
import sys

from harness.playthrough import check, play
from harness.programs import Target


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    kind = ap.add_mutually_exclusive_group(required=True)
    kind.add_argument("--launcher", help="the installed launcher")
    kind.add_argument("--wine", metavar="VORLANI_EXE", help="Vorlani.exe in an unpacked folder")
    ap.add_argument("--prefix", help="the Wine prefix (with --wine)")
    args = ap.parse_args()
    if args.wine and not args.prefix:
        ap.error("--wine needs --prefix")
    if not os.path.isfile(args.launcher or args.wine):
        print(f"FAIL: nothing at {os.path.abspath(args.launcher or args.wine)}", file=sys.stderr)
        return 1
    if args.wine:
        target = Target.windows(args.wine, args.prefix, in_own_folder=True)
    else:
        target = Target.linux(args.launcher)

    return check(target, lambda disp, cells: play(disp, cells, target, media=None),
                 started=", started from a folder without media")


if __name__ == "__main__":
    sys.exit(main())
