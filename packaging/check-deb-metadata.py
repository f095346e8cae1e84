#!/usr/bin/env python3
"""Checks what the .deb says about the game, unpacked into a scratch folder:
the software-centre listing and the desktop entry pass their validators
(appstreamcli, desktop-file-validate) and name each other; the version is the
project's everywhere (package, listing, manual page) and the listing's release
date is the changelog's; the copyright file states LICENSE.

    check-deb-metadata.py VORLANI.DEB VERSION SOURCE_DIR
"""

import email.utils
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from harness.checks import check, report

APP_ID = "io.github.vorlani.Vorlani"
def validator(*argv):
    """Runs a validator, prints what it says and returns (exit code, output)."""
    if not check(shutil.which(argv[0]), f"{argv[0]} is not installed (scripts/bootstrap installs it)"):
        return None, ""
    r = subprocess.run(argv, capture_output=True, text=True)
    out = (r.stdout + r.stderr).strip()
    print(f"$ {' '.join(argv)}  (exit {r.returncode})\n{out}")
    return r.returncode, out


def check_listing(root, version):
    usr = os.path.join(root, "usr")
    metainfo = os.path.join(usr, "share/metainfo", APP_ID + ".metainfo.xml")
    desktop = os.path.join(usr, "share/applications", APP_ID + ".desktop")
    if not (check(os.path.isfile(metainfo), f"no {metainfo}") and
            check(os.path.isfile(desktop), f"no {desktop}")):
        return None

    code, _ = validator("appstreamcli", "validate", "--no-net", metainfo)
    check(code == 0, f"appstreamcli validate fails on the listing (exit {code})")
    # The installed tree: the listing's launchable is a desktop entry there.
    code, _ = validator("appstreamcli", "validate-tree", "--no-net", root)
    check(code == 0, f"appstreamcli validate-tree fails on the package's files (exit {code})")
    code, out = validator("desktop-file-validate", desktop)
    check(code == 0 and out == "", f"desktop-file-validate: exit {code}: {out}")

    component = ET.parse(metainfo).getroot()
    check(component.findtext("id") == APP_ID, f"the listing's id is {component.findtext('id')!r}")
    launchable = component.findtext("launchable[@type='desktop-id']")
    check(launchable == APP_ID + ".desktop", f"the listing launches {launchable!r}")
    binaries = [b.text for b in component.findall("provides/binary")]
    check(binaries and all(os.path.isfile(os.path.join(usr, "games", b)) for b in binaries),
          f"the listing provides binaries {binaries}, not all in /usr/games")
    check(component.find("content_rating[@type='oars-1.1']") is not None, "the listing has no OARS rating")
    releases = component.findall("releases/release")
    newest = releases[0].attrib if releases else {}
    check(newest.get("version") == version,
          f"the listing's newest release is {newest.get('version')!r}, not {version}")
    return newest.get("date")


def check_versions(deb, root, version, listed_date):
    usr = os.path.join(root, "usr")
    deb_version = subprocess.run(["dpkg-deb", "--field", deb, "Version"], check=True,
                                 capture_output=True, text=True).stdout.strip()
    check(deb_version.startswith(version + "-"), f"the package's Version {deb_version} is not {version}-N")

    with gzip.open(os.path.join(usr, "share/man/man6/vorlani.6.gz"), "rt") as f:
        th = f.readline().strip()
    check(f'"Vorlani {version}"' in th, f"the manual page's title line {th!r} is not of version {version}")

    with gzip.open(os.path.join(usr, "share/doc/vorlani/changelog.Debian.gz"), "rt") as f:
        trailer = next(line for line in f if line.startswith(" -- "))
    when = email.utils.parsedate_to_datetime(trailer.split("  ", 1)[1].strip())
    check(listed_date == when.date().isoformat(),
          f"the listing's release date {listed_date} is not the changelog's {when.date()}")


def check_copyright(deb, root, source):
    with open(os.path.join(root, "usr/share/doc/vorlani/copyright")) as f:
        paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
    with open(os.path.join(source, "LICENSE")) as f:
        licence = f.read()
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
    text = licence[licence.index("Permission is hereby granted"):].strip()

    check(paragraphs[0].startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
          "the copyright file is not in Debian's machine-readable format")
    maintainer = subprocess.run(["dpkg-deb", "--field", deb, "Maintainer"], check=True,
                                capture_output=True, text=True).stdout.strip()
    check(f"Upstream-Contact: {maintainer}" in paragraphs[0].splitlines(),
          f"the copyright file's Upstream-Contact is not the Maintainer {maintainer}")
    check(any(p.splitlines() == ["Files: *", f"Copyright: {holder}", "License: Expat"] for p in paragraphs),
          f"no 'Files: *' paragraph with Copyright: {holder} and License: Expat")
    # The text as Debian's format writes it: each line indented, empty ones " .".
    indented = "\n".join(" " + line if line else " ." for line in text.splitlines())
    check(f"License: Expat\n{indented}" in [p.rstrip("\n") for p in paragraphs],
          "the copyright file has no 'License: Expat' paragraph with LICENSE's text")


def main():
    deb, version, source = sys.argv[1:4]
    if not os.path.isfile(deb):
        print(f"FAIL: no package at {deb}", file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix="vorlani-deb-metadata-")
    try:
        subprocess.run(["dpkg-deb", "--extract", deb, root], check=True)
        date = check_listing(root, version)
        check_versions(deb, root, version, date)
        check_copyright(deb, root, source)
    finally:
        shutil.rmtree(root)
    return report()


if __name__ == "__main__":
    sys.exit(main())
