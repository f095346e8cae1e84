#!/usr/bin/env python3
"""The page decodes every picture and sound as the desktop does, byte for byte.

    decode_test.py --node NODE --tool vorlani_decode_media.js \\
        --desktop vorlani_media_outcome.js --page vorlani_media_outcome_page.js \\
        --flac FLAC --pack web/pack_sound.py

For every case of the damaged media table (harness/media.py), good and
damaged: what LoadImageA or PlaySoundA gives on the desktop's decoders
(--desktop) must be what it gives on the page's (--page) from the file the
site's build makes of the case (--tool): the same pixels, the same samples,
or both a refusal, with the same line on standard error. The page's decoders
given a case itself, not the build's file of it, refuse it or give the same,
and refuse the build's file of the game's own picture and click with any one
byte of its header changed.
Every wave the tool writes must go as FLAC (web/pack_sound.py, which checks
that it decodes back byte for byte). Exits 1 naming each case that differs.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, ROOT)
from harness import media  # noqa: E402

KINDS = ("pictures", "sounds")


def outcomes(node, program, folder, files, out):
    """What `program` makes of each of `files` (paths from `folder`, where it
    runs): their bytes in order, and what it said on standard error, with
    `folder` taken out."""
    os.makedirs(out)
    run = subprocess.run([node, "--no-experimental-fetch", program, out] + files, cwd=folder,
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{program} failed (exit {run.returncode}): {run.stderr}")
    got = []
    for i in range(len(files)):
        with open(os.path.join(out, str(i)), "rb") as f:
            got.append(f.read())
    return got, run.stderr.replace(" from " + folder, " from FOLDER")


def describe(outcome):
    head = outcome.split(b"\n", 1)[0].decode(errors="replace")
    return "a picture " + outcome.split(b"\n")[1].decode() if head == "P6" else head


def difference(want, got):
    """How `got` differs from `want`, in words."""
    if describe(want) != describe(got):
        return f"{describe(want)}, the other {describe(got)}"
    at = next(i for i, (a, b) in enumerate(zip(want + b"\0", got + b"\1")) if a != b)
    return f"{describe(want)}, the other as long but different from byte {at}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("node", "tool", "desktop", "page", "flac", "pack"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()
    for name in ("tool", "desktop", "page", "pack"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    faults = []
    with tempfile.TemporaryDirectory(prefix="vorlani-decode-") as scratch:
        cases, built = os.path.join(scratch, "cases"), os.path.join(scratch, "built")
        media.write(cases)
        for kind in KINDS:
            os.makedirs(os.path.join(built, kind))
        table = {}
        for kind in KINDS:
            listed = [line.split("\t") for line in open(os.path.join(cases, kind + ".txt")) if line[0] != "#"]
            table[kind] = [(fields[0], fields[1], fields[5].strip()) for fields in listed]

        def build(file):
            subprocess.run([args.node, "--no-experimental-fetch", args.tool, os.path.join(cases, file),
                            os.path.join(built, file)], check=True, capture_output=True)

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            list(pool.map(build, [file for kind in table for file, _, _ in table[kind]]))
            waves = [file for file, _, _ in table["sounds"] if os.path.exists(os.path.join(built, file))]

            def pack(file):
                run = subprocess.run([sys.executable, args.pack, args.flac, os.path.join(built, file),
                                      os.path.join(built, file + ".flac")], capture_output=True, text=True)
                return None if run.returncode == 0 else f"{file}: {run.stderr.strip().splitlines()[0]}"

            faults += [f"the build's wave can't go as FLAC: {why}" for why in pool.map(pack, waves) if why]

        for kind in KINDS:
            files = [file for file, _, _ in table[kind]]
            desktop, said = outcomes(args.node, args.desktop, cases, files, os.path.join(scratch, kind + "-desktop"))
            page, page_said = outcomes(args.node, args.page, built, files, os.path.join(scratch, kind + "-page"))
            raw, _ = outcomes(args.node, args.page, cases, files, os.path.join(scratch, kind + "-raw"))
            refusal = b"refused\n" if kind == "pictures" else b"silent\n"
            for (file, outcome, name), want, got, direct in zip(table[kind], desktop, page, raw):
                if got != want:
                    faults.append(f"{kind[:-1]} {name!r}: the desktop gives {difference(want, got)} (the page)")
                if direct not in (want, refusal):
                    faults.append(f"{kind[:-1]} {name!r}: the desktop gives {difference(want, direct)} (the page's "
                                  "decoders given the file itself, which must read it so or not at all)")
                if outcome != media.EITHER and (want == refusal) != (outcome == media.REFUSED):
                    faults.append(f"{kind[:-1]} {name!r}: the desktop gives {describe(want)}, the table {outcome}")
            # The build's file of the game's own, with any one byte of its
            # header changed, is no longer in the form the page reads: it is
            # refused, but for a sound whose chunk claims more than the file
            # holds, which PlaySoundA cuts to what it holds before decoding.
            own, header = table[kind][0][0], 54 if kind == "pictures" else 44
            with open(os.path.join(built, own), "rb") as f:
                good = f.read()
            changed = []
            for at in range(header):
                changed.append(f"{kind}/changed-{at}{os.path.splitext(own)[1]}")
                with open(os.path.join(built, changed[-1]), "wb") as f:
                    f.write(good[:at] + bytes((good[at] ^ 1,)) + good[at + 1:])
            read, _ = outcomes(args.node, args.page, built, changed, os.path.join(scratch, kind + "-changed"))
            allowed = (refusal,) if kind == "pictures" else (refusal, desktop[0])
            faults += [f"{kind[:-1]} {table[kind][0][2]!r}: the build's file of it with byte {at} of the header "
                       f"changed is read as {describe(got)}, not refused" for at, got in enumerate(read)
                       if got not in allowed]
            if said != page_said:
                faults.append(f"{kind}: the desktop said\n{said}and the page\n{page_said}")
            accepted = sum(outcome != refusal for outcome in desktop)
            print(f"{kind}: {len(files)} cases, {accepted} decoded and {len(files) - accepted} refused on the desktop")
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
