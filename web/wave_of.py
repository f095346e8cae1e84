#!/usr/bin/env python3
"""Writes a plain wave file of the 16-bit samples given, at 44100 Hz.

    wave_of.py OUT.wav CHANNELS SAMPLE...

The samples are interleaved, CHANNELS to a frame. The page carries such a
sound, of the samples 32767 and -32768, to learn how the browser turns
samples into floats (index.html, divisors); the page's tests make their own.
"""

import struct
import sys
import wave


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: wave_of.py OUT.wav CHANNELS SAMPLE...")
    out, channels, samples = sys.argv[1], int(sys.argv[2]), [int(v) for v in sys.argv[3:]]
    if channels < 1 or len(samples) % channels or any(not -32768 <= v <= 32767 for v in samples):
        sys.exit(f"wave_of.py: {len(samples)} samples of -32768 to 32767 don't make whole frames of {channels}")
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))


if __name__ == "__main__":
    main()
