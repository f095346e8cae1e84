#!/usr/bin/env python3
"""Cuts a TrueType font down to the characters the game's text draws.

    cut_font.py FONT CHARACTERS OUT

CHARACTERS is the list of them (web/font-characters.txt): lines that begin
with # are comments, every other line gives its characters. The game draws
with the ANSI calls, whose bytes are Windows-1252 characters: OUT keeps the
glyph of the code point each listed byte stands for, and the missing-glyph
box, which FreeType draws for every other byte, with the hinting
instructions, metrics, the OS/2 table and the names (the copyright and
licence among them) as they are, so FreeType draws each of them exactly as
from FONT. Left out: what only a text shaper reads (GSUB, GPOS, GDEF,
kerning, MATH), the glyph names, and the names' second copy for old Macs.
"""

import sys

from fontTools import subset

# Windows-1252's bytes 0x80 to 0x9F; every other byte is its own code point.
# platform/gdi32/font/glyphs.cpp maps them the same way.
HIGH = [0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178]


def code_points(characters):
    """The code points of the bytes the list at `characters` gives."""
    with open(characters, "rb") as f:
        listed = b"".join(line for line in f.read().split(b"\n") if not line.startswith(b"#"))
    return sorted({HIGH[b - 0x80] if 0x80 <= b < 0xA0 else b for b in listed})


def cut(source, characters, target):
    options = subset.Options()
    options.hinting = True
    options.notdef_glyph = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = False
    options.recalc_bounds = False
    options.recalc_timestamp = False
    options.prune_unicode_ranges = False
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "MATH", "FFTM"]
    options.glyph_names = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points(characters))
    subsetter.subset(font)
    subset.save_font(font, target, options)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: cut_font.py FONT CHARACTERS OUT")
    cut(sys.argv[1], sys.argv[2], sys.argv[3])
