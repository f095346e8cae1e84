#!/usr/bin/env python3
"""The end-to-end play-through (harness.playthrough) on the game as a package
installs it: started the way a player starts it, from a folder whose media/
is empty, so it has to find the media the package brought.

    PYTHONPATH=CHECKOUT packaging/e2e-packaged.py --launcher /usr/games/vorlani
    PYTHONPATH=CHECKOUT packaging/e2e-packaged.py --wine DIR/Vorlani.exe --prefix WINEPREFIX

With --wine the exe starts in its own folder, as a double-click starts it.
The board is read against the tile picture of this source tree, so a stale or
wrong picture in the package fails too. With --desktop-entry, the installed
desktop entry must name the window's WM_CLASS as its StartupWMClass, so that
docks and task bars match the running game with its launcher. Exits non-zero
on the first failure.
"""

import argparse
import os
import sys

from harness.playthrough import Failure, check, close, log, play, wait_first_frame
from harness.programs import Run, Target


def startup_wm_class(entry):
    """StartupWMClass of the [Desktop Entry] group of a desktop entry file, or None."""
    group = None
    with open(entry, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith("StartupWMClass="):
                return line.split("=", 1)[1]
    return None


def matches_launcher(disp, target, entry):
    """A dock finds a window's launcher by the class of its WM_CLASS: the
    desktop entry's StartupWMClass must be it."""
    with Run(target, disp, media=None) as prog:
        win = wait_first_frame(disp, prog)
        wm_class = disp.strings(win, "WM_CLASS")
        wanted = startup_wm_class(entry)
        log(f"  WM_CLASS {wm_class}; StartupWMClass in {os.path.basename(entry)}: {wanted}")
        if not wm_class or len(wm_class) != 2:
            raise Failure(f"the window's WM_CLASS is {wm_class}, not an instance and a class")
        if wanted != wm_class[1]:
            raise Failure(f"{entry} has StartupWMClass={wanted}; the window's class is {wm_class[1]}, so a dock "
                          "would not match the running game with its launcher")
        close(disp, win, prog)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    kind = ap.add_mutually_exclusive_group(required=True)
    kind.add_argument("--launcher", help="the installed launcher")
    kind.add_argument("--wine", metavar="VORLANI_EXE", help="Vorlani.exe in an unpacked folder")
    ap.add_argument("--prefix", help="the Wine prefix (with --wine)")
    ap.add_argument("--desktop-entry", help="the installed desktop entry (with --launcher)")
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

    def body(disp, cells):
        play(disp, cells, target, media=None)
        if args.desktop_entry:
            matches_launcher(disp, target, args.desktop_entry)

    return check(target, body, started=", started from a folder without media")


if __name__ == "__main__":
    sys.exit(main())
