"""What the package checks share: a list of failures kept as they are found,
a command's output, whether an icon is drawn at its size, and the closing
report.
"""

import os
import subprocess
import sys

from harness import MEDIA
from harness.playthrough import load_bmp

failures = []


def check(ok, what):
    """Notes `what` as a failure unless `ok`; returns `ok`."""
    if not ok:
        failures.append(what)
    return ok


def run(*argv, text=True):
    """The standard output of a command that must succeed."""
    return subprocess.run(argv, check=True, capture_output=True, text=text).stdout


def icon_blurred(path, size):
    """Why the icon at `path`, `size` pixels square (a multiple of 128), is not
    the tile picture drawn at that size, or None: each of its opaque pixels
    must be the pixel of tiles 1, 2 and 3 and the blank (the board's blue)
    that it enlarges as a whole square, as make-icon draws it. An icon
    enlarged from a smaller one blurs them."""
    sheet = load_bmp(os.path.join(MEDIA, "number.bmp"))
    rgba = subprocess.run(["/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert", path,
                           "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    if len(rgba) != size * size * 4:
        return f"{path} is not {size}x{size}"
    k = size // 128
    faces = {(0, 0): 0, (1, 0): 1, (0, 1): 2}  # quadrant (column, row): tile cell in the sheet
    opaque = wrong = 0
    for y in range(size):
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            if a != 255:
                continue
            opaque += 1
            sx, sy = x // k, y // k
            cell = faces.get((sx // 64, sy // 64))
            want = (0, 0, 255) if cell is None else tuple(sheet[sy % 64][(cell * 64 + sx % 64) * 3:][:3])
            wrong += (r, g, b) != want
    if opaque < size * size * 0.97:
        return f"{path}: only {opaque} of {size * size} pixels are opaque"
    if wrong:
        return f"{path}: {wrong} of its {opaque} opaque pixels are not the tile picture's, {k}x{k} each"
    return None


def report():
    """Prints each failure, or PASS; the script's exit code."""
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    if not failures:
        print("PASS")
    return 1 if failures else 0
