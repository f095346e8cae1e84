#!/usr/bin/env python3
"""Writes a wave file of the game as the page carries it: FLAC, which the
browser decodes, from which the page rebuilds the very bytes of the wave.

    pack_sound.py FLAC IN.wav OUT.flac

The page rebuilds a wave as its plain 44-byte header (RIFF, a 16-byte PCM
"fmt " chunk, "data") followed by the decoded samples, so only a wave of
just that form, 16 bits a sample, can go as FLAC: anything else stops
the build, naming what the file has. The FLAC (FLAC: the flac program) is
decoded back and must give the wave byte for byte before it is written.
"""

import os
import struct
import subprocess
import sys
import tempfile


def plain_wave(data):
    """Why `data` is not a wave the page can rebuild, or None."""
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:16] != b"WAVEfmt " or data[36:40] != b"data":
        return "not a RIFF/WAVE file with its 16-byte fmt chunk and then its data"
    riff, fmt_size, tag, channels, rate, per_second, align, bits, size = struct.unpack_from("<I8xIHHIIHH4xI",
                                                                                        data, 4)
    if fmt_size != 16 or tag != 1:
        return f"fmt chunk of {fmt_size} bytes, format {tag}: only plain PCM"
    if bits != 16 or align != channels * 2 or per_second != rate * align:
        return f"{bits} bits a sample, {align} a frame, {per_second} a second: not plain 16-bit PCM"
    if size != len(data) - 44 or riff != len(data) - 8 or size % align:
        return "chunks other than fmt and data, or sizes that don't match the file"
    return None


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: pack_sound.py FLAC IN.wav OUT.flac")
    flac, source, out = sys.argv[1:]
    with open(source, "rb") as f:
        wave = f.read()
    why = plain_wave(wave)
    if why:
        sys.exit(f"pack_sound.py: {source} can't go as FLAC: {why}")
    with tempfile.TemporaryDirectory() as scratch:
        packed = os.path.join(scratch, "sound.flac")
        back = os.path.join(scratch, "back.wav")
        subprocess.run([flac, "--silent", "--best", "--exhaustive-model-search", "--no-padding", "--no-seektable",
                        "-o", packed, source], check=True)
        subprocess.run([flac, "--silent", "--decode", "-o", back, packed], check=True)
        with open(back, "rb") as f:
            if f.read() != wave:
                sys.exit(f"pack_sound.py: {source} decoded from FLAC is not the same file")
        with open(packed, "rb") as f:
            body = f.read()
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
