#!/usr/bin/env python3
"""Starts the real program with a bad or unusual media/number.bmp, one case
at a time, on a virtual X display, and reports what the platform's own
LoadImageA made of it: "closed" (the program ended with code 0 before any
frame) or "drawn" (a frame with the blue board appeared; the window is then
closed as a window manager would).

    PYTHONPATH=CHECKOUT tests/media/bad_media.py --linux PATH/vorlani
    PYTHONPATH=CHECKOUT tests/media/bad_media.py --wine PATH/Vorlani.exe --prefix WINEPREFIX

Cases whose outcome is fixed (no file, an empty one, a wrong signature or a
picture far too big closes; a valid one is drawn) fail the run when they come
out otherwise; the rest are only reported, since Windows, Wine and our own
platform may differ on them (Wine, for one, makes a bitmap of a file cut
short in its headers or claiming a width of 0).
"""

import argparse
import os
import struct
import sys
import time

from harness import MEDIA, programs, xsession
from harness.programs import Run, grab_client, shows_frame

EXIT_LIMIT = 5.0     # a refused picture must end the program within this
FRAME_LIMIT = 15.0   # a valid one must show a frame within this


def palette_colour(i):
    if i == 0:
        return 0
    if i == 1:
        return 0xF8F8F8
    return ((i * 37 + 3) % 32 * 8) << 16 | ((i * 11 + 17) % 32 * 8) << 8 | (i * 5 + 9) % 32 * 8


def make_bmp(bits, width=512, height=64, compression=0, clr_used=None, info_size=40):
    """A bitmap of the given depth showing stripes of palette colours."""
    rows = abs(height)
    colours = 1 << bits if bits <= 8 else 256
    entries = colours if bits <= 8 else 0
    stride = (width * bits + 31) // 32 * 4
    data = bytearray()
    if compression in (1, 2):  # RLE8, RLE4: runs of four pixels
        for fr in range(rows):
            y = fr if height < 0 else rows - 1 - fr
            for x in range(0, width, 4):
                i = (x // 4 + y * 3) % colours
                data += bytes((4, i << 4 | i if bits == 4 else i))
            data += bytes((0, 1 if fr == rows - 1 else 0))
    else:
        for fr in range(rows):
            y = fr if height < 0 else rows - 1 - fr
            row = bytearray(stride)
            for x in range(width):
                i = (x // 4 + y * 3 + x % 2) % colours
                c = palette_colour(i)
                r, g, b = c >> 16 & 255, c >> 8 & 255, c & 255
                if bits == 1:
                    row[x // 8] |= i << (7 - x % 8)
                elif bits == 4:
                    row[x // 2] |= i << (0 if x % 2 else 4)
                elif bits == 8:
                    row[x] = i
                elif bits == 16:
                    struct.pack_into("<H", row, x * 2, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                elif bits == 24:
                    row[x * 3:x * 3 + 3] = bytes((b, g, r))
                elif bits == 32:
                    row[x * 4:x * 4 + 4] = bytes((b, g, r, 0))
            data += row
    palette = b"".join(struct.pack("<I", palette_colour(i)) for i in range(entries))
    used = clr_used if clr_used is not None else 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835, used, 0)
    if info_size != 40:
        info = struct.pack("<I", info_size) + info[4:]
    offset = 14 + len(info) + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return header + info + palette + bytes(data)


def with32(data, at, value):
    b = bytearray(data)
    struct.pack_into("<I", b, at, value & 0xFFFFFFFF)
    return bytes(b)


def top_down(good):
    offset, width, height = struct.unpack_from("<I", good, 10)[0], *struct.unpack_from("<ii", good, 18)
    stride = (width * 24 + 31) // 32 * 4
    rows = [good[offset + stride * r: offset + stride * (r + 1)] for r in range(height)]
    return with32(good[:offset] + b"".join(reversed(rows)), 22, -height)


def cases():
    with open(os.path.join(MEDIA, "number.bmp"), "rb") as f:
        good = f.read()
    closed, drawn, either = "closed", "drawn", None
    return [
        ("the game's own picture", good, drawn),
        ("missing", None, closed),
        ("empty", b"", closed),
        ("cut to 2 bytes", good[:2], closed),
        ("cut to 14 bytes (file header only)", good[:14], closed),
        ("cut to 30 bytes", good[:30], either),
        ("cut to 53 bytes", good[:53], either),
        ("cut to 54 bytes (no rows)", good[:54], either),
        ("cut in the rows", good[:len(good) // 2], either),
        ("wrong signature", b"XX" + good[2:], closed),
        ("width 0", with32(good, 18, 0), either),
        ("height 0", with32(good, 22, 0), either),
        ("width -512", with32(good, 18, -512), either),
        ("100000 by 100000", with32(with32(good, 18, 100000), 22, 100000), closed),
        ("4097 by 4096", with32(with32(good, 18, 4097), 22, 4096), either),
        ("top-down", top_down(good), drawn),
        ("1 bit", make_bmp(1), drawn),
        ("4 bits", make_bmp(4), drawn),
        ("8 bits", make_bmp(8), drawn),
        ("16 bits", make_bmp(16), drawn),
        ("24 bits", make_bmp(24), drawn),
        ("32 bits", make_bmp(32), drawn),
        ("8 bits, top-down", make_bmp(8, height=-64), drawn),
        ("RLE8", make_bmp(8, compression=1), either),
        ("RLE4", make_bmp(4, compression=2), either),
        ("compression 99", with32(good, 30, 99), either),
        ("8 bits, 300 palette entries", make_bmp(8, clr_used=300), either),
        ("4 bits, claims 2^31-1 palette entries", make_bmp(4, clr_used=0x7FFFFFFF), either),
        ("header size 2^32-1", with32(good, 14, 0xFFFFFFFF), either),
        ("pixel offset past the end", with32(good, 10, len(good) + 1), either),
    ]


def run_case(disp, target, picture):
    with Run(target, disp, files={"number.bmp": picture}) as run:
        while True:
            code = run.proc.poll()
            if shows_frame(grab_client(disp)):
                programs.close_window(disp)
                if run.wait(EXIT_LIMIT) is None:
                    return "drawn, did not close", run.elapsed()
                return "drawn", run.elapsed()
            if code is not None:
                return ("closed" if code == 0 else f"closed with code {code}"), run.elapsed()
            if run.elapsed() > FRAME_LIMIT:
                return "neither drawn nor closed", run.elapsed()
            time.sleep(0.02)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    programs.add_arguments(ap)
    target = programs.from_arguments(ap, ap.parse_args())
    failures = 0
    with xsession.Display() as disp, target:
        for name, picture, wanted in cases():
            outcome, took = run_case(disp, target, picture)
            bad = wanted is not None and outcome != wanted
            failures += bad
            print(f"{'FAIL' if bad else 'ok  '} {name:40s} {outcome} ({took:.2f} s)"
                  + (f", wanted {wanted}" if bad else ""), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
