#!/usr/bin/env python3
"""Writes the page as it is served: web/index.html without what only its
reader needs.

    pack_page.py IN OUT TERSER...

Every player downloads the page, so the comments and the indentation stay in
the source: the inline script goes through terser (TERSER..., the command that
runs it), which compresses it and gives its local names short ones (its
top-level names are the page's globals, which vorlani.js reads, and stay);
the style sheet loses its comments and runs of white space; every line its
indentation, and blank lines go. The page has no <pre> or <textarea>, whose
white space would count.
"""

import re
import subprocess
import sys


def script(match, terser):
    packed = subprocess.run(terser + ["--compress", "--mangle"], input=match.group(2), stdout=subprocess.PIPE,
                            text=True, check=True).stdout.strip()
    return match.group(1) + packed + match.group(3)


def style(match):
    sheet = re.sub(r"/\*.*?\*/", "", match.group(2), flags=re.S)
    return match.group(1) + re.sub(r"\s+", " ", sheet).strip() + match.group(3)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: pack_page.py IN OUT TERSER...")
    source, out, terser = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(source, encoding="utf-8") as f:
        page = f.read()
    if re.search(r"<(pre|textarea)\b", page):
        sys.exit(f"pack_page.py: {source} has white space that counts")
    page = re.sub(r"(<script>)(.*?)(</script>)", lambda m: script(m, terser), page, flags=re.S)
    page = re.sub(r"(<style>)(.*?)(</style>)", style, page, flags=re.S)
    page = "\n".join(line.strip() for line in page.splitlines() if line.strip()) + "\n"
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
