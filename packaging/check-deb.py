#!/usr/bin/env python3
"""Checks the .deb without installing it: its control fields (dpkg-deb
--info), its file list (dpkg-deb --contents) and, unpacked into a scratch
folder, the files themselves.

    check-deb.py VORLANI.DEB SOURCE_DIR [--sdl2 static|system]

--sdl2 says which SDL2 the program was built with: the static one
(scripts/deps native, the default) or Debian's shared one.
"""

import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from harness.checks import check, icon_blurred, report, run

# Every file the package brings, with its mode; directories come on top.
EXPECTED = {
    "./usr/games/vorlani": "-rwxr-xr-x",
    "./usr/lib/games/vorlani/vorlani": "-rwxr-xr-x",
    "./usr/share/games/vorlani/media/number.bmp": "-rw-r--r--",
    "./usr/share/games/vorlani/media/clic.wav": "-rw-r--r--",
    "./usr/share/games/vorlani/media/won.wav": "-rw-r--r--",
    "./usr/share/applications/io.github.vorlani.Vorlani.desktop": "-rw-r--r--",
    "./usr/share/metainfo/io.github.vorlani.Vorlani.metainfo.xml": "-rw-r--r--",
    "./usr/share/icons/hicolor/48x48/apps/vorlani.png": "-rw-r--r--",
    "./usr/share/icons/hicolor/64x64/apps/vorlani.png": "-rw-r--r--",
    "./usr/share/icons/hicolor/128x128/apps/vorlani.png": "-rw-r--r--",
    "./usr/share/icons/hicolor/256x256/apps/vorlani.png": "-rw-r--r--",
    "./usr/share/man/man6/vorlani.6.gz": "-rw-r--r--",
    "./usr/share/doc/vorlani/copyright": "-rw-r--r--",
    "./usr/share/doc/vorlani/changelog.Debian.gz": "-rw-r--r--",
}
# The libraries the program links, each as (package, soname): its own, and
# those of the SDL2 it was built with. The static SDL2 links X11 and the
# extensions its video uses.
LINKED = (("libfreetype6", "libfreetype.so.6"), ("libfontconfig1", "libfontconfig.so.1"),
          ("libx11-6", "libX11.so.6"), ("libxcb1", "libxcb.so.1"))
SDL2_LINKS = {
    "static": (("libxext6", "libXext.so.6"), ("libxrandr2", "libXrandr.so.2"), ("libxi6", "libXi.so.6")),
    "system": (("libsdl2-2.0-0", "libSDL2-2.0.so.0"),),
}
# The C and C++ runtime, which any program may link, and the dynamic loader
# (ld-linux*), for thread-local data in position-independent code.
RUNTIME = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"}
# What Debian's shared SDL2 brings into every start of the program and the
# static one leaves out or loads only when it is used (sound): its own
# library, sound and its file formats, Wayland, KMSDRM, dbus and systemd.
NOT_AT_START = ("libSDL2", "libpulse", "libasound", "libsndfile", "libFLAC", "libvorbis", "libogg",
                "libopus", "libmpg123", "libmp3lame", "libsamplerate", "libwayland", "libdecor",
                "libxkbcommon", "libgbm", "libdrm", "libdbus", "libsystemd", "libXcursor", "libXss")
# Sound, which the static SDL2 loads when the game first plays one.
RECOMMENDS = {"libpulse0", "libasound2"}


def package_names(field):
    return {re.split(r"[\s(]", d.strip())[0] for d in field.split(",") if d.strip()}


def check_info(deb, sdl2):
    info = run("dpkg-deb", "--info", deb)
    print(info)
    fields = {}
    for line in run("dpkg-deb", "--field", deb).splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    arch = run("dpkg", "--print-architecture").strip()
    want = {"Package": "vorlani", "Section": "games", "Priority": "optional",
            "Architecture": arch}
    for key, value in want.items():
        check(fields.get(key) == value, f"control field {key} is {fields.get(key)!r}, expected {value!r}")
    check(re.fullmatch(r"1\.\d+\.\d+-\d+", fields.get("Version", "")),
          f"Version {fields.get('Version')!r} is not upstream-release")
    check("@" in fields.get("Maintainer", ""), "no Maintainer with a mail address")
    check(fields.get("Description", "").strip() != "", "no Description synopsis")
    check(" ." in info or len(info.split("Description:", 1)[1].splitlines()) > 2,
          "the Description has no long part")
    names = package_names(fields.get("Depends", ""))
    for lib, _ in LINKED + SDL2_LINKS[sdl2]:
        check(lib in names, f"Depends lacks {lib}: {fields.get('Depends')!r}")
    check("libc6" in names, f"Depends lacks libc6: {fields.get('Depends')!r}")
    if sdl2 == "static":
        check("libsdl2-2.0-0" not in names, f"Depends names Debian's SDL2: {fields.get('Depends')!r}")
    # Nothing the program does not link: no -dev packages.
    check(not any(n.endswith("-dev") for n in names), f"Depends names a -dev package: {names}")
    recommends = package_names(fields.get("Recommends", ""))
    check(recommends == RECOMMENDS, f"Recommends is {fields.get('Recommends')!r}, expected {sorted(RECOMMENDS)}")
    return fields


def check_contents(deb):
    listing = run("dpkg-deb", "--contents", deb)
    print(listing)
    files, dirs = {}, set()
    for line in listing.splitlines():
        parts = line.split(None, 5)
        mode, owner, path = parts[0], parts[1], parts[5]
        check(owner == "root/root", f"{path} is owned by {owner}")
        if mode.startswith("d"):
            dirs.add(path.rstrip("/"))
            check(mode == "drwxr-xr-x", f"directory {path} has mode {mode}")
        else:
            files[path] = mode
        check(path == "./" or path.startswith("./usr/"), f"{path} is not under /usr")
    for path, mode in EXPECTED.items():
        if check(path in files, f"{path} is missing"):
            check(files[path] == mode, f"{path} has mode {files[path]}, expected {mode}")
    for path in sorted(set(files) - set(EXPECTED)):
        check(False, f"unexpected file {path}")
    # No directory of the package's own is left empty.
    for d in dirs:
        check(d in ("./usr", ".") or any(p.startswith(d + "/") for p in files), f"empty directory {d}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_linked(program, sdl2):
    """What the program links, and what the loader brings in when it starts."""
    needed = set(re.findall(r"^\s*NEEDED\s+(\S+)", run("objdump", "-p", program), re.M))
    print("NEEDED: " + " ".join(sorted(needed)))
    want = {soname for _, soname in LINKED + SDL2_LINKS[sdl2]}
    check(want <= needed, f"the program does not link {sorted(want - needed)}")
    more = {lib for lib in needed - want - RUNTIME if not lib.startswith("ld-linux")}
    check(not more, f"the program links {sorted(more)} as well")
    if sdl2 == "static":
        loaded = re.findall(r"^\s*(\S+\.so[.\d]*)", run("ldd", program), re.M)
        print(f"at start: {len(loaded)} libraries")
        extra = [lib for lib in loaded if lib.startswith(NOT_AT_START)]
        check(not extra, f"the program loads {extra} at start")


def check_files(deb, source, sdl2):
    root = tempfile.mkdtemp(prefix="vorlani-deb-")
    try:
        subprocess.run(["dpkg-deb", "--extract", deb, root], check=True)
        usr = os.path.join(root, "usr")

        for name in ("number.bmp", "clic.wav", "won.wav"):
            with open(os.path.join(usr, "share/games/vorlani/media", name), "rb") as a, \
                    open(os.path.join(source, "media", name), "rb") as b:
                check(a.read() == b.read(), f"media/{name} in the package differs from the source's")

        with open(os.path.join(usr, "games/vorlani")) as f:
            launcher = f.read()
        print("launcher /usr/games/vorlani:\n" + launcher)
        check(launcher.startswith("#!/bin/sh\n"), "the launcher does not start with #!/bin/sh")
        check("cd '/usr/share/games/vorlani'" in launcher,
              "the launcher does not change to /usr/share/games/vorlani")
        check("exec '/usr/lib/games/vorlani/vorlani' \"$@\"" in launcher,
              "the launcher does not exec /usr/lib/games/vorlani/vorlani")
        check(subprocess.run(["sh", "-n", os.path.join(usr, "games/vorlani")]).returncode == 0,
              "the launcher is not valid sh")

        program = os.path.join(usr, "lib/games/vorlani/vorlani")
        kind = run("file", "-b", program)
        print("program: " + kind)
        check("ELF" in kind and "executable" in kind,
              f"the program is not an ELF executable: {kind}")
        check(", stripped" in kind, f"the program is not stripped: {kind}")
        check_linked(program, sdl2)

        with open(os.path.join(usr, "share/applications/io.github.vorlani.Vorlani.desktop")) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f
                         if "=" in line and not line.startswith("#"))
        want = {"Type": "Application", "Name": "Vorlani", "Exec": "vorlani", "Icon": "vorlani",
                "StartupWMClass": "vorlani", "Terminal": "false"}
        for key, value in want.items():
            check(entry.get(key) == value, f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
        check("Game" in entry.get("Categories", "").split(";"),
              f"desktop entry Categories={entry.get('Categories')!r} lacks Game")
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate",
                                os.path.join(usr, "share/applications/io.github.vorlani.Vorlani.desktop")],
                               capture_output=True, text=True)
            check(r.returncode == 0, f"desktop-file-validate: {r.stdout}{r.stderr}")

        for size in (48, 64, 128, 256):
            got = png_size(os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/vorlani.png"))
            check(got == (size, size), f"the {size}x{size} icon is {got}")
        blurred = icon_blurred(os.path.join(usr, "share/icons/hicolor/256x256/apps/vorlani.png"), 256)
        check(not blurred, f"the 256x256 icon is not drawn at its size: {blurred}")

        for gz in ("share/man/man6/vorlani.6.gz", "share/doc/vorlani/changelog.Debian.gz"):
            with open(os.path.join(usr, gz), "rb") as f:
                head = f.read(10)
            check(head[:2] == b"\x1f\x8b" and head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0",
                  f"{gz} is not gzip without name and time stamp")
        with gzip.open(os.path.join(usr, "share/doc/vorlani/changelog.Debian.gz"), "rt") as f:
            first = f.readline()
        version = run("dpkg-deb", "--field", deb, "Version").strip()
        check(first.startswith(f"vorlani ({version}) "),
              f"the changelog's first entry {first.strip()!r} is not version {version}")
        with gzip.open(os.path.join(usr, "share/man/man6/vorlani.6.gz"), "rt") as f:
            page = f.read()
        check(page.startswith(".TH VORLANI 6"), "the manual page is not a section 6 page")
    finally:
        shutil.rmtree(root)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("deb")
    ap.add_argument("source")
    ap.add_argument("--sdl2", choices=sorted(SDL2_LINKS), default="static")
    args = ap.parse_args()
    if not os.path.isfile(args.deb):
        print(f"FAIL: no package at {args.deb}", file=sys.stderr)
        return 1
    print(f"{args.deb}: {os.path.getsize(args.deb)} bytes")
    check_info(args.deb, args.sdl2)
    check_contents(args.deb)
    check_files(args.deb, args.source, args.sdl2)
    return report()


if __name__ == "__main__":
    sys.exit(main())
