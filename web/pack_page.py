#!/usr/bin/env python3
"""Writes the page as it is served: web/index.html without what only its
reader needs, and with what the first frame needs inside it.

    pack_page.py IN OUT [--carry NAME=FILE]... [--program FILE] -- TERSER...

Every player downloads the page, so the comments and the indentation stay in
the source: the inline script goes through terser (TERSER..., the command that
runs it), which compresses it and gives its local names short ones (its
top-level names are the page's globals, which vorlani.js reads, and stay);
the style sheet loses its comments and runs of white space; every line its
indentation, and blank lines go. The page has no <pre> or <textarea>, whose
white space would count.

For each --carry, the line <!-- carried: NAME --> becomes a data block with
the id NAME holding FILE as base64 (which the page reads with carried(NAME)),
and the line <!-- the program --> the --program FILE (vorlani.js) as an
inline script, so that one answer of the server brings the whole first
frame. Each line must be in the page once.
"""

import argparse
import base64
import re
import subprocess
import sys

PLACE = "<!-- the program -->"


def script(match, terser):
    packed = subprocess.run(terser + ["--compress", "--mangle"], input=match.group(2), stdout=subprocess.PIPE,
                            text=True, check=True).stdout.strip()
    return match.group(1) + packed + match.group(3)


def style(match):
    sheet = re.sub(r"/\*.*?\*/", "", match.group(2), flags=re.S)
    return match.group(1) + re.sub(r"\s+", " ", sheet).strip() + match.group(3)


def block(item):
    name, _, path = item.partition("=")
    if not name or not path or not re.fullmatch(r"[\w./-]+", name):
        sys.exit(f"pack_page.py: --carry {item!r} is not NAME=FILE")
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    return f"<!-- carried: {name} -->", f'<script type="application/octet-stream" id="{name}">{data}</script>'


def program(path):
    with open(path, encoding="utf-8") as f:
        code = f.read().strip()
    # Inside <script> the HTML parser ends the script at "</script" and
    # changes state at "<!--", whatever the JavaScript means by them.
    if re.search(r"</script|<!--", code, re.I):
        sys.exit(f"pack_page.py: {path} can't stand inside a <script> element")
    return PLACE, f"<script>{code}</script>"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("source")
    ap.add_argument("out")
    ap.add_argument("--carry", action="append", default=[], metavar="NAME=FILE")
    ap.add_argument("--program", metavar="FILE")
    ap.add_argument("terser", nargs="+")
    args = ap.parse_args()
    with open(args.source, encoding="utf-8") as f:
        page = f.read()
    if re.search(r"<(pre|textarea)\b", page):
        sys.exit(f"pack_page.py: {args.source} has white space that counts")
    places = [block(item) for item in args.carry] + ([program(args.program)] if args.program else [])
    for place, _ in places:
        if page.count(place) != 1:
            sys.exit(f"pack_page.py: {args.source} must have the line {place} once")
    page = re.sub(r"(<script>)(.*?)(</script>)", lambda m: script(m, args.terser), page, flags=re.S)
    page = re.sub(r"(<style>)(.*?)(</style>)", style, page, flags=re.S)
    page = "\n".join(line.strip() for line in page.splitlines() if line.strip()) + "\n"
    for place, text in places:
        page = page.replace(place, text)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
