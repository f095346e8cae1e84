"""The first frame's two text lines against the picture kept in
tests/golden/text_lines.txt (the label "NEW" at (62, 198) and the counter
"MOVES 0" at (16, 218), as Wine draws them; text_golden_test.cpp holds the
headless frame to the same picture).

    python3 -m harness.text_golden SHOT.ppm   compare a client screenshot (binary PPM)
"""

import os
import sys

from harness import REPO

GOLDEN = os.path.join(REPO, "tests", "golden", "text_lines.txt")


def load(path=GOLDEN):
    """(x0, y0, rows of (r, g, b) tuples) of the golden picture."""
    colours, rows, origin = {}, [], (0, 0)
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "origin":
                origin = (int(words[1]), int(words[2]))
            elif words[0] == "colour" and len(words) == 3:
                v = int(words[2], 16)
                colours[words[1]] = (v >> 16, (v >> 8) & 0xFF, v & 0xFF)
            else:
                rows.append([colours[c] for c in line])
    return origin[0], origin[1], rows


def colourref(rgb):
    """An (r, g, b) colour as the game's source writes it, a COLORREF
    0x00BBGGRR: (0x74, 0xff, 0xfe) is 0xfeff74."""
    r, g, b = rgb
    return f"0x{b:02x}{g:02x}{r:02x}"


def compare(client, golden=None):
    """How a client screenshot (RGB byte rows) differs from the picture:
    (differing pixels, pixels compared, largest channel difference, the first few places)."""
    x0, y0, rows = golden or load()
    differing, largest, places = 0, 0, []
    for r, want_row in enumerate(rows):
        shot = client[y0 + r]
        for c, want in enumerate(want_row):
            x = x0 + c
            got = (shot[3 * x], shot[3 * x + 1], shot[3 * x + 2])
            if got != want:
                differing += 1
                largest = max(largest, max(abs(a - b) for a, b in zip(got, want)))
                if len(places) < 5:
                    places.append(f"({x}, {y0 + r}) {colourref(got)} not {colourref(want)}")
    return differing, sum(len(r) for r in rows), largest, places


def read_ppm(path):
    """RGB byte rows of a binary PPM."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return [pixels[3 * width * y:3 * width * (y + 1)] for y in range(height)]


if __name__ == "__main__":
    n, total, largest, places = compare(read_ppm(sys.argv[1]))
    print(f"{n} of {total} pixels differ, largest channel difference {largest}" +
          (": " + "; ".join(places) if places else ""))
    sys.exit(1 if n else 0)
