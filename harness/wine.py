"""Wine as every script here runs it: the one environment (a 32-bit prefix,
no debug output, no Mono or Gecko installer dialogs), making the prefix once
per build, and stopping its server.

    python3 -m harness.wine --prepare PREFIX       make the prefix (once; later calls do nothing)
    python3 -m harness.wine --prepare PREFIX --managed
                                                   the same for a desktop with a window manager
    python3 -m harness.wine PREFIX PROGRAM [ARGS]  run PROGRAM in it on a display of its own;
                                                   its exit code is ours
"""

import os
import re
import shutil
import subprocess
import sys

from harness import xsession

ENV = {
    "WINEARCH": "win32",
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no Mono or Gecko installer dialogs
}
# Made by prepare() once the prefix is complete.
READY = ".vorlani-ready"
# Lines on standard error that say nothing about the program under test.
_NOISE = re.compile(r"^(ALSA|alsa|err:|fixme:)")


def environment(prefix, base):
    """`base` (a dict of environment variables) set up to run Wine in `prefix`."""
    return dict(base, **ENV, WINEPREFIX=os.path.abspath(prefix))


def stop_server(prefix, base=None):
    """Ends the prefix's wineserver, if one runs, and waits until it has gone.
    One left from an earlier run may still know a display that is gone."""
    env = environment(prefix, os.environ if base is None else base)
    for flag in ("-k", "-w"):
        subprocess.run(["wineserver", flag], env=env, stderr=subprocess.DEVNULL)


def processes(prefix, display):
    """{pid: name} of the processes running for `prefix` on `display`: the
    programs Wine started there and the prefix's wineserver (which has no
    display of its own)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if f"WINEPREFIX={os.path.abspath(prefix)}".encode() not in environ:
            continue
        if not comm.startswith("wineserver") and f"DISPLAY={display}".encode() not in environ:
            continue
        found[int(entry)] = comm
    return found


def prepare(prefix, managed=False):
    """Makes the prefix unless an earlier call finished it. Wine's windows
    are left to a window manager only in a `managed` prefix."""
    prefix = os.path.abspath(prefix)
    if os.path.isfile(os.path.join(prefix, READY)):
        return
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    with xsession.Display() as display:
        env = environment(prefix, display.env)
        quiet = {"env": env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineboot", "--init"], **quiet)
        # Most virtual displays have no window manager: without this, Wine
        # waits for one on every DestroyWindow.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                        "/t", "REG_SZ", "/d", "Y" if managed else "N", "/f"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
    open(os.path.join(prefix, READY), "w").close()


def run(prefix, argv):
    """Runs `wine ARGV` in `prefix` on a display of its own; standard output
    passes through, standard error without Wine's and ALSA's chatter. The
    program's exit code."""
    with xsession.Display() as display:
        stop_server(prefix, display.env)
        try:
            proc = subprocess.Popen(["wine", *argv], env=environment(prefix, display.env),
                                    stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
            for line in proc.stderr:
                if not _NOISE.match(line.decode(errors="replace")):
                    sys.stderr.buffer.write(line)
                    sys.stderr.buffer.flush()
            return proc.wait()
        finally:
            stop_server(prefix, display.env)


def main(args):
    if len(args) in (2, 3) and args[0] == "--prepare" and args[2:] in ([], ["--managed"]):
        prepare(args[1], managed=args[2:] == ["--managed"])
        return 0
    if len(args) >= 2 and not args[0].startswith("-"):
        return run(args[0], args[1:])
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
