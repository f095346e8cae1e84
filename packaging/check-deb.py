#!/usr/bin/env python3
"""Checks the .deb without installing it: its control fields (dpkg-deb
--info), its file list (dpkg-deb --contents) and, unpacked into a scratch
folder, the files themselves.

    check-deb.py VORLANI.DEB SOURCE_DIR
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from harness.checks import check, report, run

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
    "./usr/share/man/man6/vorlani.6.gz": "-rw-r--r--",
    "./usr/share/doc/vorlani/copyright": "-rw-r--r--",
    "./usr/share/doc/vorlani/changelog.Debian.gz": "-rw-r--r--",
}
LIBRARIES = ("libsdl2-2.0-0", "libfreetype6", "libfontconfig1")


def check_info(deb):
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
    depends = [d.strip() for d in fields.get("Depends", "").split(",") if d.strip()]
    names = {re.split(r"[\s(]", d)[0] for d in depends}
    for lib in LIBRARIES:
        check(lib in names, f"Depends lacks {lib}: {fields.get('Depends')!r}")
    check("libc6" in names, f"Depends lacks libc6: {fields.get('Depends')!r}")
    # Nothing the program does not link: no -dev packages.
    check(not any(n.endswith("-dev") for n in names), f"Depends names a -dev package: {names}")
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


def check_files(deb, source):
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
        needed = run("objdump", "-p", program)
        for lib in ("libSDL2-2.0.so.0", "libfreetype.so.6", "libfontconfig.so.1"):
            check(f"NEEDED               {lib}" in needed, f"the program does not link {lib}")

        with open(os.path.join(usr, "share/applications/io.github.vorlani.Vorlani.desktop")) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f
                         if "=" in line and not line.startswith("#"))
        want = {"Type": "Application", "Name": "Vorlani", "Exec": "vorlani", "Icon": "vorlani",
                "Terminal": "false"}
        for key, value in want.items():
            check(entry.get(key) == value, f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
        check("Game" in entry.get("Categories", "").split(";"),
              f"desktop entry Categories={entry.get('Categories')!r} lacks Game")
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate",
                                os.path.join(usr, "share/applications/io.github.vorlani.Vorlani.desktop")],
                               capture_output=True, text=True)
            check(r.returncode == 0, f"desktop-file-validate: {r.stdout}{r.stderr}")

        for size in (48, 64, 128):
            got = png_size(os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/vorlani.png"))
            check(got == (size, size), f"the {size}x{size} icon is {got}")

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
    deb, source = sys.argv[1], sys.argv[2]
    if not os.path.isfile(deb):
        print(f"FAIL: no package at {deb}", file=sys.stderr)
        return 1
    print(f"{deb}: {os.path.getsize(deb)} bytes")
    check_info(deb)
    check_contents(deb)
    check_files(deb, source)
    return report()


if __name__ == "__main__":
    sys.exit(main())
