"""Broken, hostile and unusual pictures and sounds the game could find in its
media/ folder, each made byte by byte so that every header field can hold
whatever a damaged file would, and what must come of each.

    python3 -m harness.media --write FOLDER [--media MEDIA]

writes every case into FOLDER (made from the game's own files in MEDIA,
media/ of this checkout by default):

    pictures/NNN-NAME.bmp, sounds/NNN-NAME.wav   the files (a missing file's case has none)
    expected/NNN-NAME.ppm                        what a decoded picture must show (binary PPM)
    pictures.txt, sounds.txt                     one line a case, fields split by tabs:
                                                 file outcome game tolerance expected name

`outcome` is what our platform's LoadImageA or PlaySoundA makes of the file:
"refused" (NULL; a sound plays nothing), "accepted" (a bitmap showing the
expected picture to within `tolerance` per channel; a sound plays), or
"either". `game` is "game" for the cases also tried in whole runs of the
game, "-" for the rest; `expected` is "-" when there is no picture to
compare. The native media tests read these folders and the fuzzers start
from their files.
"""

import argparse
import dataclasses
import os
import re
import shutil
import struct
import sys

from harness import MEDIA

REFUSED, ACCEPTED, EITHER = "refused", "accepted", "either"

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


@dataclasses.dataclass(frozen=True)
class Picture:
    """What a decoded bitmap shows: RGB bytes, top row first."""
    width: int
    height: int
    rgb: bytes

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb


@dataclasses.dataclass(frozen=True)
class Case:
    name: str
    data: bytes | None  # None: no file at all
    outcome: str  # on our platform: REFUSED, ACCEPTED or EITHER
    # For the pictures tried in the game: what every Win32 makes of it (our
    # platform, Wine and Windows alike), REFUSED or ACCEPTED; None where they
    # may differ.
    everywhere: str | None = None
    game: bool = False  # also tried in whole runs of the game
    expected: Picture | None = None
    tolerance: int = 0


def put16(b, at, value):
    struct.pack_into("<H", b, at, value & 0xFFFF)


def put32(b, at, value):
    struct.pack_into("<I", b, at, value & 0xFFFFFFFF)


def with16(data, at, value):
    b = bytearray(data)
    put16(b, at, value)
    return bytes(b)


def with32(data, at, value):
    b = bytearray(data)
    put32(b, at, value)
    return bytes(b)


def get32(data, at):
    return struct.unpack_from("<I", data, at)[0]


# ---------------------------------------------------------------- bitmaps

def palette_colour(i):
    """Palette entry i as 0xRRGGBB. Every channel is a multiple of 8, so
    5-bit channels hold it too (to within their rounding)."""
    if i == 0:
        return 0x000000
    if i == 1:
        return 0xF8F8F8
    return (i * 37 + 3) % 32 * 8 << 16 | (i * 11 + 17) % 32 * 8 << 8 | (i * 5 + 9) % 32 * 8


@dataclasses.dataclass(frozen=True)
class Bmp:
    """A generated bitmap. Every one shows the same picture: a palette index
    per pixel, in runs of four pixels so that RLE files hold it too."""
    bits: int = 24
    width: int = 13
    height: int = 7  # negative: rows top to bottom
    compression: int = BI_RGB
    info_size: int = 40  # 12 for the OS/2 header, 40, 108 or 124
    palette_entries: int | None = None  # None: 1 << bits for depths up to 8, none above
    clr_used: int | None = None  # None: written to match palette_entries (0 when full)
    rle: bool = False  # the rows are RLE (compression RLE8 or RLE4)

    def _entries(self):
        if self.palette_entries is not None:
            return self.palette_entries
        return 1 << self.bits if self.bits <= 8 else 0

    def _colours(self):
        colours = 1 << self.bits if self.bits <= 8 else 256
        entries = self._entries()
        return entries if 0 < entries < colours else colours

    def _index(self, x, y):
        step = 0 if self.rle else x % 2
        return (x // 4 + y * 3 + step) % self._colours()

    def expected(self):
        rgb = bytearray()
        for y in range(abs(self.height)):
            for x in range(self.width):
                rgb += palette_colour(self._index(x, y)).to_bytes(3, "big")
        return Picture(self.width, abs(self.height), bytes(rgb))

    def _file_rows(self):
        rows = abs(self.height)
        for file_row in range(rows):
            yield file_row, file_row if self.height < 0 else rows - 1 - file_row

    def _rle(self):
        out = bytearray()
        rows = abs(self.height)
        for file_row, y in self._file_rows():
            x = 0
            while x < self.width:
                run = min(4 - x % 4, self.width - x)
                i = self._index(x, y)
                out += bytes((run, i << 4 | i if self.bits == 4 else i))
                x += run
            out += bytes((0, 1 if file_row + 1 == rows else 0))  # end of line, or of picture
        return bytes(out)

    def _pixels(self):
        stride = (self.width * self.bits + 31) // 32 * 4
        out = bytearray()
        for _, y in self._file_rows():
            row = bytearray(stride)
            for x in range(self.width):
                i = self._index(x, y)
                c = palette_colour(i)
                r, g, b = c >> 16 & 255, c >> 8 & 255, c & 255
                if self.bits == 1:
                    row[x // 8] |= i << (7 - x % 8) & 255
                elif self.bits == 4:
                    row[x // 2] |= i << (0 if x % 2 else 4)
                elif self.bits == 8:
                    row[x] = i
                elif self.bits == 16:
                    if self.compression == BI_BITFIELDS:
                        v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                    else:
                        v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                    put16(row, x * 2, v)
                elif self.bits == 24:
                    row[x * 3:x * 3 + 3] = bytes((b, g, r))
                elif self.bits == 32:
                    row[x * 4:x * 4 + 4] = bytes((b, g, r, 0))
                # depths no reader knows: the bytes stay zero
            out += row
        return bytes(out)

    def file(self):
        entries = self._entries()
        os2 = self.info_size == 12
        f = bytearray(b"BM" + bytes(12))  # file size and pixel offset set below
        f += struct.pack("<I", self.info_size)
        if os2:
            f += struct.pack("<HHHH", self.width & 0xFFFF, self.height & 0xFFFF, 1, self.bits)
        else:
            if self.clr_used is not None:
                clr_used = self.clr_used
            else:
                clr_used = 0 if self.bits > 8 or entries == 1 << self.bits else entries
            f += struct.pack("<iiHHIIiiII", self.width, self.height, 1, self.bits, self.compression,
                             0, 2835, 2835, clr_used & 0xFFFFFFFF, 0)
            masks = (0xF800, 0x07E0, 0x001F) if self.bits == 16 else (0xFF0000, 0x00FF00, 0x0000FF)
            if self.info_size > 40:
                f += bytes(self.info_size - 40)
                if self.compression == BI_BITFIELDS:
                    struct.pack_into("<III", f, 54, *masks)
                put32(f, 70, 0x73524742)  # 'sRGB' colour space
            elif self.compression == BI_BITFIELDS:
                f += struct.pack("<III", *masks)  # the masks follow the 40-byte header
        for i in range(entries):
            f += palette_colour(i % 256).to_bytes(3, "little") + (b"" if os2 else b"\0")
        offset = len(f)
        pixels = self._rle() if self.rle else self._pixels()
        f += pixels
        put32(f, 2, len(f))
        put32(f, 10, offset)
        if not os2:
            put32(f, 34, len(pixels))
        return bytes(f)


def rows_24(data):
    """The rows a plain 24-bit bitmap (the game's own) shows, top row first,
    each as RGB bytes. ValueError for any other file."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24:
        raise ValueError(f"expected a 24-bit picture, found {bits} bits")
    offset, width, height = get32(data, 10), *struct.unpack_from("<ii", data, 18)
    stride = (width * 24 + 31) // 32 * 4
    rows = []
    for j in range(abs(height)):
        row = j if height < 0 else abs(height) - 1 - j
        line = data[offset + row * stride:offset + row * stride + width * 3]
        rgb = bytearray(len(line))
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::3], line[1::3], line[0::3]
        rows.append(bytes(rgb))
    return rows


def decode_24(data):
    """The picture a plain 24-bit bitmap (the game's own) shows."""
    rows = rows_24(data)
    return Picture(len(rows[0]) // 3, len(rows), b"".join(rows))


def top_down(data):
    """A 24-bit bitmap with its rows stored the other way round and a
    negative height: the same picture."""
    offset, width, height = get32(data, 10), *struct.unpack_from("<ii", data, 18)
    stride = (width * 24 + 31) // 32 * 4
    rows = [data[offset + stride * r:offset + stride * (r + 1)] for r in range(height)]
    return with32(data[:offset] + b"".join(reversed(rows)), 22, -height)


def _own(media, name):
    """One of the game's own files."""
    with open(os.path.join(media, name), "rb") as f:
        return f.read()


def picture_cases(media=MEDIA):
    good, click = _own(media, "number.bmp"), _own(media, "clic.wav")
    original = decode_24(good)
    cases = []

    def add(name, data, outcome, **more):
        cases.append(Case(name, data, outcome, **more))

    def made(name, layout, outcome, **more):
        add(name, layout.file(), outcome, expected=layout.expected(), **more)

    def sized(data, width, height):
        return with32(with32(data, 18, width), 22, height)

    add("the game's own picture", good, ACCEPTED, everywhere=ACCEPTED, game=True, expected=original)
    add("missing", None, REFUSED, everywhere=REFUSED, game=True)
    add("empty", b"", REFUSED, everywhere=REFUSED, game=True)
    # Cut short at every byte of the headers, and at a few points in the rows.
    # Wine makes a bitmap of a file cut inside its info header.
    tried = {2: REFUSED, 14: REFUSED, 30: None, 53: None, 54: None}
    for cut in range(1, 55):
        add(f"cut to {cut} byte{'s' if cut > 1 else ''}", good[:cut], REFUSED, everywhere=tried.get(cut),
            game=cut in tried)
    for cut in (55, 54 + 1536 - 1, 54 + 1536, len(good) - 1):
        add(f"cut to {cut} bytes", good[:cut], REFUSED)
    add("cut in the rows", good[:len(good) // 2], REFUSED, game=True)

    for signature in (b"XX", b"BN", b"MB", b"\0\0", b"BA", b"CI"):
        add(f"signature {signature.decode().replace(chr(0), '0')}", signature + good[2:], REFUSED,
            everywhere=REFUSED if signature == b"XX" else None, game=signature == b"XX")

    # Sizes.
    add("width 0", with32(good, 18, 0), REFUSED, game=True)
    add("height 0", with32(good, 22, 0), REFUSED, game=True)
    add("width -512", with32(good, 18, -512), REFUSED, game=True)
    add("width 100000, height 100000", sized(good, 100000, 100000), REFUSED, everywhere=REFUSED, game=True)
    add("width 100000, height -100000", sized(good, 100000, -100000), REFUSED)
    add("width 2^31-1, height 1", sized(good, 0x7FFFFFFF, 1), REFUSED)
    add("width 1, height -2^31", sized(good, 1, -0x80000000), REFUSED)
    add("width 20000000, height 1", sized(good, 20000000, 1), REFUSED)
    add("width 4097, height 4096 (just past 64 MiB)", sized(good, 4097, 4096), REFUSED, game=True)
    add("width 4096, height 4096, rows missing", sized(good, 4096, 4096), REFUSED)
    add("width 1024 with 512 wide rows", with32(good, 18, 1024), REFUSED)
    add("top-down", top_down(good), ACCEPTED, everywhere=ACCEPTED, game=True, expected=original)
    made("OS/2 header, 24 bits", Bmp(info_size=12), ACCEPTED)
    os2_huge = with16(with16(Bmp(width=2, height=2, info_size=12).file(), 18, 0xFFFF), 20, 0xFFFF)
    add("OS/2 header, 65535 by 65535", os2_huge, REFUSED)

    # Depths: each valid one decodes to exactly the picture it holds; the
    # game is tried with a whole strip of tiles in each.
    for bits in (1, 4, 8, 16, 24, 32):
        depth = "1 bit" if bits == 1 else f"{bits} bits"
        tolerance = 8 if bits == 16 else 0  # 5-bit channels
        made(depth, Bmp(bits), ACCEPTED, tolerance=tolerance)
        made(f"{depth}, top-down", Bmp(bits, height=-7), ACCEPTED, tolerance=tolerance)
        made(f"{depth}, 512 by 64", Bmp(bits, 512, 64), ACCEPTED, everywhere=ACCEPTED, game=True,
             tolerance=tolerance)
    made("8 bits, top-down, 512 by 64", Bmp(8, 512, -64), ACCEPTED, everywhere=ACCEPTED, game=True)
    made("16 bits, bit fields 5-6-5", Bmp(16, compression=BI_BITFIELDS), ACCEPTED, tolerance=8)
    made("32 bits, bit fields", Bmp(32, compression=BI_BITFIELDS), ACCEPTED)
    made("24 bits, V4 header", Bmp(24, info_size=108), ACCEPTED)
    made("32 bits, V5 header with masks", Bmp(32, info_size=124, compression=BI_BITFIELDS), ACCEPTED)
    made("1 by 1, 1 bit", Bmp(1, 1, 1), ACCEPTED)
    # Narrower pictures, their rows padded otherwise.
    for depth, layout, outcome, tolerance in (
            ("1 bit", Bmp(1, 9, 3), ACCEPTED, 0),
            ("4 bits", Bmp(4, 9, 3), ACCEPTED, 0),
            ("8 bits, top-down", Bmp(8, 9, -3), ACCEPTED, 0),
            ("16 bits, top-down", Bmp(16, 9, -3), ACCEPTED, 8),
            ("24 bits, top-down", Bmp(24, 9, -3), ACCEPTED, 0),
            ("32 bits, top-down", Bmp(32, 9, -3), ACCEPTED, 0),
            ("RLE4", Bmp(4, 9, 3, compression=BI_RLE4, rle=True), EITHER, 0),
            ("RLE8", Bmp(8, 9, 3, compression=BI_RLE8, rle=True), EITHER, 0),
            ("16 bits, bit fields 5-6-5", Bmp(16, 5, 2, compression=BI_BITFIELDS), ACCEPTED, 8),
            ("OS/2 header, 24 bits", Bmp(24, 5, 2, info_size=12), ACCEPTED, 0),
            ("32 bits, V5 header with masks", Bmp(32, 3, 2, info_size=124, compression=BI_BITFIELDS),
             ACCEPTED, 0)):
        made(f"{depth}, {layout.width} by {abs(layout.height)}", layout, outcome, tolerance=tolerance)
    for bits in (0, 2, 3, 7, 12, 64, 0xFFFF):
        add(f"{bits} bits", Bmp(bits).file(), EITHER)

    # Compressed rows: a reader may decode them or refuse them, but what it
    # decodes must be the picture.
    rle8, rle4 = Bmp(8, compression=BI_RLE8, rle=True), Bmp(4, compression=BI_RLE4, rle=True)
    made("RLE8", rle8, EITHER)
    made("RLE4", rle4, EITHER)
    made("RLE8, 512 by 64", dataclasses.replace(rle8, width=512, height=64), EITHER, game=True)
    made("RLE4, 512 by 64", dataclasses.replace(rle4, width=512, height=64), EITHER, game=True)
    rle8_file = rle8.file()
    header = rle8_file[:get32(rle8_file, 10)]
    for what, rows in (("runs past the row and the picture", b"\xFF\x05" * 4),
                       ("a delta far outside the picture", b"\x00\x02\xFF\xFF\x04\x01\x00\x01"),
                       ("an absolute run longer than the file", b"\x00\xFF\x01\x02"),
                       ("no end marker", b"\x04\x01"),
                       ("only end-of-line markers", bytes(16))):
        add(f"RLE8, {what}", header + rows, EITHER)
        add(f"RLE4, {what}", with32(with16(header + rows, 28, 4), 30, BI_RLE4), EITHER)
    add("RLE8, top-down", with32(rle8_file, 22, -7), EITHER)
    add("compression 99", with32(good, 30, 99), EITHER, game=True)
    add("compression JPEG", with32(good, 30, 4), EITHER)

    # Palettes. A count past what the depth allows may be clamped (Wine
    # does), but it must never size an allocation.
    add("8 bits, 300 palette entries", Bmp(8, palette_entries=300, clr_used=300).file(), EITHER)
    made("8 bits, claims 300 palette entries, 512 by 64", Bmp(8, 512, 64, clr_used=300), EITHER, game=True)
    made("4 bits, claims 2^31-1 palette entries", Bmp(4, clr_used=0x7FFFFFFF), EITHER)
    made("4 bits, claims 2^31-1 palette entries, 512 by 64", Bmp(4, 512, 64, clr_used=0x7FFFFFFF), EITHER,
         game=True)
    made("1 bit, claims 2^32-1 palette entries", Bmp(1, clr_used=0xFFFFFFFF), EITHER)
    # The pattern uses indices 0 to 3 only.
    made("8 bits, 4 palette entries", Bmp(8, palette_entries=4), ACCEPTED)
    short = bytearray(Bmp(8, palette_entries=2).file())
    short[get32(short, 10):] = b"\xC8" * (len(short) - get32(short, 10))
    add("8 bits, indices past a 2-entry palette", bytes(short), EITHER)

    # Where the rows start.
    add("pixel offset past the end", with32(good, 10, len(good) + 1), REFUSED, game=True)
    add("pixel offset 2^32-1", with32(good, 10, 0xFFFFFFFF), REFUSED)
    add("pixel offset 0", with32(good, 10, 0), EITHER)
    add("pixel offset 1 byte short of the rows", with32(good, 10, len(good) - 1), REFUSED)

    # Header sizes. Wine refuses a header reaching past the end of the file.
    add("header size 0", with32(good, 14, 0), REFUSED)
    add("header size 2^32-1", with32(good, 14, 0xFFFFFFFF), REFUSED, game=True)
    add("header size past the end", with32(good, 14, len(good)), REFUSED)
    add("file size field 0", with32(good, 2, 0), EITHER)
    add("file size field 2^32-1", with32(good, 2, 0xFFFFFFFF), EITHER)
    add("7 planes", with16(good, 26, 7), EITHER)
    add("a text file", b"this is not a picture\n", REFUSED)
    add("a wave file", click, REFUSED)
    return cases


# ---------------------------------------------------------------- waves

@dataclasses.dataclass(frozen=True)
class Wav:
    """A generated wave file: a square wave, its header fields as given."""
    format_tag: int = 1  # PCM
    channels: int = 1
    rate: int = 22050
    bits: int = 16
    frames: int = 2000
    fmt_size: int = 16
    data_size: int | None = None  # None: the true size
    riff_size: int | None = None  # None: the true size
    apart: bool = False  # each channel after the first at half the one before, so that they differ

    def file(self):
        width = (self.bits + 7) // 8
        block_align = self.channels * width & 0xFFFF

        def frame(v):
            values = [v >> c if self.apart else v for c in range(self.channels)]
            if width == 1:
                return bytes((x >> 8) + 128 for x in values)
            # the top two bytes hold the 16-bit sample, any lower ones are zero
            return b"".join(bytes(max(width - 2, 0)) + struct.pack("<h", x) if width else b"" for x in values)

        low, high = frame(-6000), frame(6000)
        data = b"".join(high if i // 20 % 2 else low for i in range(self.frames))
        f = bytearray(b"RIFF" + bytes(4) + b"WAVEfmt ")
        f += struct.pack("<IHHIIHH", self.fmt_size, self.format_tag, self.channels, self.rate,
                         self.rate * block_align & 0xFFFFFFFF, block_align, self.bits)
        if 16 < self.fmt_size <= 4096:  # a larger claim is a lie
            f += bytes(self.fmt_size - 16)
        f += b"data" + struct.pack("<I", len(data) if self.data_size is None else self.data_size) + data
        put32(f, 4, len(f) - 8 if self.riff_size is None else self.riff_size)
        return bytes(f)


def sound_cases(media=MEDIA):
    click, won, picture = _own(media, "clic.wav"), _own(media, "won.wav"), _own(media, "number.bmp")
    cases = []

    def add(name, data, outcome, game=False):
        cases.append(Case(name, data, outcome, game=game))

    def made(name, wav, outcome):
        add(name, wav.file(), outcome)

    add("the game's click", click, ACCEPTED, game=True)
    add("the game's win sound", won, ACCEPTED)
    made("8 bits, mono, 8000 Hz", Wav(1, 1, 8000, 8, 800), ACCEPTED)
    made("8 bits, stereo, 8000 Hz", Wav(1, 2, 8000, 8, 800), ACCEPTED)
    made("16 bits, mono, 22050 Hz", Wav(), ACCEPTED)
    made("16 bits, stereo, 48000 Hz", Wav(1, 2, 48000, 16, 4800), ACCEPTED)
    made("16 bits, stereo, 44100 Hz, the channels apart", Wav(1, 2, 44100, 16, 4410, apart=True), ACCEPTED)
    made("24 bits, mono, 44100 Hz", Wav(1, 1, 44100, 24, 4410), EITHER)
    made("32-bit float, mono, 44100 Hz", Wav(3, 1, 44100, 32, 4410), EITHER)
    made("32-bit float, stereo, 48000 Hz", Wav(3, 2, 48000, 32, 4800), EITHER)
    made("mu-law", Wav(7, 1, 8000, 8, 800), EITHER)
    made("IMA ADPCM without its block layout", Wav(0x11, 1, 22050, 4, 64, fmt_size=20), EITHER)
    made("six channels", Wav(1, 6, 44100, 16, 441), EITHER)
    made("a fmt chunk of 18 bytes", Wav(1, 1, 22050, 16, 500, fmt_size=18), ACCEPTED)
    made("no samples", Wav(1, 1, 22050, 16, 0), EITHER)

    add("missing", None, REFUSED, game=True)
    add("empty", b"", REFUSED, game=True)
    for cut in (3, 4, 8, 12, 20, 24, 30, 36, 40):
        add(f"cut to {cut} bytes", click[:cut], REFUSED, game=cut == 30)
    add("cut in the samples", click[:len(click) // 2], EITHER)
    add("cut one byte short", click[:-1], EITHER)
    add("not RIFF", b"RIFX" + click[4:], REFUSED, game=True)
    add("RIFF but not WAVE", click[:8] + b"AVI " + click[12:], REFUSED)
    add("a bitmap file", picture[:4096], REFUSED)
    add("text", b"RIFF is a container format\n", REFUSED)
    add("MP3 (format 0x55)", Wav(0x55, 1, 44100, 0, 1000).file(), REFUSED, game=True)
    made("format 0x1234", Wav(0x1234, 1, 44100, 16, 1000), REFUSED)
    made("format 0", Wav(0, 1, 44100, 16, 1000), REFUSED)
    made("extensible with no extension", Wav(0xFFFE, 1, 44100, 16, 1000), REFUSED)
    made("no channels", Wav(1, 0, 44100, 16, 1000), REFUSED)
    made("65535 channels", Wav(1, 65535, 44100, 16, 2), REFUSED)
    made("rate 0", Wav(1, 1, 0, 16, 1000), REFUSED)
    made("0 bits", Wav(1, 1, 44100, 0, 1000), REFUSED)
    made("12 bits", Wav(1, 1, 44100, 12, 1000), EITHER)
    made("fmt chunk of 2^32-1 bytes", Wav(1, 1, 22050, 16, 1000, fmt_size=0xFFFFFFFF), REFUSED)
    made("fmt chunk of 8 bytes", Wav(1, 1, 22050, 16, 1000, fmt_size=8), REFUSED)
    made("data chunk claiming 2^32-1 bytes", Wav(1, 1, 22050, 16, 1000, data_size=0xFFFFFFFF), EITHER)
    made("data chunk claiming twice its size", Wav(1, 1, 22050, 16, 1000, data_size=4000), EITHER)
    made("data chunk claiming 96 bytes, none there", Wav(1, 1, 44100, 24, 0, data_size=96), EITHER)
    made("no samples, data and RIFF chunks claiming more",
         Wav(1, 1, 44100, 24, 0, data_size=96, riff_size=0x02000094), EITHER)
    # A rate that a converter to 44100 Hz would blow up 44100 times over.
    made("1 Hz, 100000 samples", Wav(1, 1, 1, 16, 100000), EITHER)
    made("rate 2^32-1", Wav(1, 1, 0xFFFFFFFF, 16, 1000), EITHER)
    plain = Wav().file()
    add("no data chunk", plain[:36], REFUSED)
    add("data chunk misnamed", plain[:36] + b"dat\0" + plain[40:], REFUSED)
    return cases


# ---------------------------------------------------------------- writing

def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def _write_kind(folder, kind, suffix, cases):
    lines = ["# file\toutcome\tgame\ttolerance\texpected\tname"]
    if len({case.name for case in cases}) != len(cases):
        raise ValueError(f"two {kind} cases share a name")
    for number, case in enumerate(cases):
        base = f"{number:03d}-{slug(case.name)}"
        file = f"{kind}/{base}{suffix}"
        if case.data is not None:
            with open(os.path.join(folder, file), "wb") as f:
                f.write(case.data)
        expected = "-"
        if case.expected:
            expected = f"expected/{base}.ppm"
            with open(os.path.join(folder, expected), "wb") as f:
                f.write(case.expected.ppm())
        lines.append("\t".join((file, case.outcome, "game" if case.game else "-",
                                str(case.tolerance), expected, case.name)))
    with open(os.path.join(folder, f"{kind}.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def write(folder, media=MEDIA):
    """Writes every case into `folder`, replacing what an earlier call left."""
    for sub in ("pictures", "sounds", "expected"):
        shutil.rmtree(os.path.join(folder, sub), ignore_errors=True)
        os.makedirs(os.path.join(folder, sub))
    _write_kind(folder, "pictures", ".bmp", picture_cases(media))
    _write_kind(folder, "sounds", ".wav", sound_cases(media))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--write", metavar="FOLDER", required=True, help="where the cases go")
    ap.add_argument("--media", default=MEDIA, help="the game's own media folder")
    args = ap.parse_args()
    write(args.write, args.media)
    return 0


if __name__ == "__main__":
    sys.exit(main())
