"""Starting the game on a display, the Linux program as it is or the exe
under Wine, each time in a fresh folder of its own with a media/ beside it,
and finding its window and client area on the screen.
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time

from harness import MEDIA, wine
from harness.xsession import SCREEN_H, SCREEN_W

TITLE = "Vorlani"
WINDOW_W, WINDOW_H = 198, 268
CLIENT_W, CLIENT_H = 192, 243
# Classic metrics for a fixed-frame window with a caption: 3-pixel frame,
# 19-pixel caption.
FRAME_X, FRAME_Y = 3, 3 + 19
# Where the client area lands when the outer window is centred on the screen.
CLIENT_X = (SCREEN_W - WINDOW_W) // 2 + FRAME_X
CLIENT_Y = (SCREEN_H - WINDOW_H) // 2 + FRAME_Y
# The colour of the board's background: any frame shows some of it.
BLUE = (0, 0, 255)


def cannot_load(run):
    """How the Linux program's one line on standard error begins when it
    cannot load its tile picture in `run` (a Run): the picture and the
    folder it looked in; the reason follows."""
    return f'vorlani: cannot load the picture "media/number.bmp" from {os.path.realpath(run.cwd)}: '


class Target:
    """What to start and how: `argv`, under Wine in `wine_prefix` when one is
    given. `in_own_folder` starts it in the folder of argv[0] (as a
    double-click does) rather than in the run's fresh folder. As a context
    it stops any Wine server of the prefix before and after."""

    def __init__(self, label, argv, wine_prefix=None, in_own_folder=False):
        self.label = label
        self.path = os.path.abspath(argv[0])
        self.wine_prefix = wine_prefix and os.path.abspath(wine_prefix)
        self.in_own_folder = in_own_folder
        start = ["./" + os.path.basename(self.path)] if in_own_folder else [self.path]
        self.argv = (["wine"] if self.wine_prefix else []) + start + list(argv[1:])

    @classmethod
    def linux(cls, program):
        return cls("Linux", [program])

    @classmethod
    def windows(cls, exe, prefix, in_own_folder=False):
        return cls("Wine", [exe], wine_prefix=prefix, in_own_folder=in_own_folder)

    def env(self, display, **extra):
        """The program's environment: the display's with `extra` on top (a
        name given None is left out)."""
        env = {k: v for k, v in dict(display.env, **extra).items() if v is not None}
        return wine.environment(self.wine_prefix, env) if self.wine_prefix else env

    def __enter__(self):
        self.stop_wine()
        return self

    def __exit__(self, *exc):
        self.stop_wine()

    def stop_wine(self):
        if self.wine_prefix:
            wine.stop_server(self.wine_prefix)


def target_from_command_line(doc):
    """The program a script's command line names, --linux PROGRAM or --wine
    EXE --prefix PREFIX, as a Target. The first paragraph of `doc` (the
    script's docstring) is the help's description."""
    return target_and_options(doc)[0]


def target_and_options(doc, options=()):
    """target_from_command_line's Target, and the parsed command line with
    `options` too: (flag, help) pairs, each a switch that is on or off."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    for flag, help in options:
        parser.add_argument(flag, action="store_true", help=help)
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--linux", metavar="VORLANI", help="the native program")
    kind.add_argument("--wine", metavar="VORLANI_EXE", help="the Windows program")
    parser.add_argument("--prefix", help="a prepared Wine prefix (with --wine)")
    args = parser.parse_args()
    if args.wine and not args.prefix:
        parser.error("--wine needs --prefix")
    program = args.linux or args.wine
    if not os.path.isfile(program):
        parser.error(f"no program at {os.path.abspath(program)}")
    return (Target.windows(program, args.prefix) if args.wine else Target.linux(program)), args


class Run:
    """One start of `target` on `display`, in a fresh folder holding media/:
    a copy of the folder `media`, or an empty one when it is None, with
    `files` ({name: bytes, or None to leave the file out}) put in its place.
    `env` adds to the program's environment (see Target.env); `user`, a user
    id, runs it as that user and group (the Linux program as a copy in the
    run's folder, which that user can reach). Standard output and error go to a
    file, read by output() and text(). As a context it ends the program and
    removes the folder at the end."""

    def __init__(self, target, display, media=MEDIA, files=None, env=None, user=None):
        self.dir = tempfile.mkdtemp(prefix="vorlani-run-")
        media_dir = os.path.join(self.dir, "media")
        if media is None:
            os.mkdir(media_dir)
        else:
            shutil.copytree(media, media_dir)
        for name, data in (files or {}).items():
            path = os.path.join(media_dir, name)
            if os.path.exists(path):
                os.remove(path)
            if data is not None:
                with open(path, "wb") as f:
                    f.write(data)
        self.errfile = open(os.path.join(self.dir, "output.txt"), "w+")
        self.cwd = os.path.dirname(target.path) if target.in_own_folder else self.dir
        self.started = time.monotonic()
        as_user = {}
        argv = target.argv
        if user is not None:
            os.chmod(self.dir, 0o755)  # mkdtemp's folder is its maker's only
            as_user = {"user": user, "group": user, "extra_groups": []}
            if not target.wine_prefix and not target.in_own_folder:
                # The build may lie where only its owner can go (a checkout
                # in a folder of mode 0700): the other user runs a copy here.
                argv = [shutil.copy2(target.path, self.dir)] + argv[1:]
        self.proc = subprocess.Popen(argv, cwd=self.cwd, env=target.env(display, **(env or {})),
                                     stdin=subprocess.DEVNULL, stdout=self.errfile, stderr=self.errfile, **as_user)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def returncode(self):
        return self.proc.returncode

    def elapsed(self):
        return time.monotonic() - self.started

    def output(self):
        """The last 20 lines the program wrote, without the sound system's."""
        self.errfile.flush()
        self.errfile.seek(0)
        lines = [line.rstrip() for line in self.errfile
                 if not line.lower().startswith("alsa") and "snd_" not in line]
        return "\n".join(lines[-20:])

    def text(self):
        """All the program wrote, as it wrote it."""
        self.errfile.flush()
        self.errfile.seek(0)
        return self.errfile.read()

    def alive(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        """The exit code, or None if the program still runs after `timeout` s."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()
        self.errfile.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# The window ----------------------------------------------------------------

def grab_client(display):
    """RGB rows of where the client area of a centred window lies."""
    return display.grab(CLIENT_X, CLIENT_Y, CLIENT_W, CLIENT_H)


def shows_frame(client):
    """Whether a screenshot holds a pixel of the board's blue."""
    needle = bytes(BLUE)
    for row in client:
        i = row.find(needle)
        while i >= 0:
            if i % 3 == 0:
                return True
            i = row.find(needle, i + 1)
    return False


def close_window(display):
    """Asks the game's window to close as a window manager would; False if
    there is no such window."""
    found = display.find_window(TITLE)
    if found:
        display.request_close(found[0])
    return bool(found)


def cpu_seconds(pid, children=True):
    """utime + stime (and the reaped children's) of a process from /proc, or
    None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # fields[0] is the state (field 3); utime is field 14.
    ticks = int(fields[11]) + int(fields[12])
    if children:
        ticks += int(fields[13]) + int(fields[14])
    return ticks / os.sysconf("SC_CLK_TCK")
