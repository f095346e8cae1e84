#!/usr/bin/env python3
"""Reads Vorlani.exe's resources back, with icoutils (wrestool, icotool):
the icon Explorer shows is the exe's first icon group, holds 16, 32, 48 and
256 px in 32 bits and is the Linux icon's artwork, the 256 px one drawn at
its size; the version resource holds
the project's version, in numbers and in the strings Explorer shows, in the
language its translation table names.

    check-exe-resources.py VORLANI.EXE VERSION SOURCE_DIR
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from harness.checks import check, icon_blurred, report, run

def icon(exe, listing, source, work):
    groups = re.findall(r"^--type=14 --name=(\S+) ", listing, re.M)
    # Explorer shows the first group: named ones sort before numbered ones.
    if not check(groups and groups[0] == "1", f"the first icon group is {groups[:1]}, not number 1"):
        return
    ico = os.path.join(work, "vorlani.ico")
    run("wrestool", "-x", "--type=14", "--name=1", "-o", ico, exe)
    entries = run("icotool", "-l", ico)
    print(entries)
    sizes = sorted(int(w) for w, h in re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=32", entries) if w == h)
    check(sizes == [16, 32, 48, 256], f"the icon's square 32-bit sizes are {sizes}, not 16, 32, 48, 256")

    # The same pictures as the Linux icons of the same sizes (both from
    # make-icon), the 256 px one drawn at its size.
    compare = "/usr/bin/compare" if os.path.exists("/usr/bin/compare") else "compare"
    for size in (48, 256):
        out = os.path.join(work, str(size))
        os.mkdir(out)
        run("icotool", "-x", f"--width={size}", "-o", out, ico)
        got = [os.path.join(out, f) for f in os.listdir(out) if f.endswith(".png")]
        if not check(got, f"icotool extracts no {size} px picture"):
            continue
        r = subprocess.run([compare, "-metric", "RMSE", got[0],
                            os.path.join(source, f"packaging/icons/vorlani-{size}.png"), "null:"],
                           capture_output=True, text=True)
        m = re.search(r"\(([0-9.e-]+)\)", r.stderr)
        check(m and float(m.group(1)) < 0.02,
              f"the exe's {size} px icon differs from packaging/icons/vorlani-{size}.png: RMSE {r.stderr.strip()}")
    blurred = got and icon_blurred(got[0], 256)
    check(not blurred, f"the exe's 256 px icon is not drawn at its size: {blurred}")


def nodes(data, start, end):
    """The VS_VERSIONINFO tree between start and end: (key, value, children)."""
    out = []
    off = start
    while off + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, off)
        if length == 0:
            break
        key_end = off + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[off + 6:key_end].decode("utf-16-le")
        pos = (key_end + 2 + 3) & ~3
        if is_text:
            # A string runs to its NUL (tools disagree on whether its length
            # counts characters or bytes).
            stop = pos
            while value_length and stop < off + length and data[stop:stop + 2] != b"\0\0":
                stop += 2
            value = data[pos:stop].decode("utf-16-le")
            pos = stop + 2 if value_length else pos
        else:
            value = data[pos:pos + value_length]
            pos += value_length
        out.append((key, value, nodes(data, (pos + 3) & ~3, off + length)))
        off = (off + length + 3) & ~3
    return out


def version(exe, listing, version, source, exe_name):
    if not check(re.search(r"^--type=16 --name=1 ", listing, re.M), "no version resource number 1"):
        return
    data = run("wrestool", "-x", "--raw", "--type=16", "--name=1", exe, text=False)
    (root_key, fixed, children), = nodes(data, 0, len(data))
    check(root_key == "VS_VERSION_INFO", f"the version resource starts with {root_key!r}")

    numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
    want = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    sig, _, file_ms, file_ls, prod_ms, prod_ls, _, _, file_os, file_type = struct.unpack_from("<10I", fixed)
    check(sig == 0xFEEF04BD, f"no fixed file info (signature {sig:#x})")
    check((file_ms, file_ls) == want, f"FILEVERSION is {file_ms:#x},{file_ls:#x}, not {version}")
    check((prod_ms, prod_ls) == want, f"PRODUCTVERSION is {prod_ms:#x},{prod_ls:#x}, not {version}")
    check(file_os == 0x40004 and file_type == 1, f"not a Win32 application: FILEOS {file_os:#x}, FILETYPE {file_type}")

    blocks = {key: kids for key, _, kids in children}
    tables = blocks.get("StringFileInfo", [])
    translation = [v for k, v, _ in blocks.get("VarFileInfo", []) if k == "Translation"]
    if not check(len(tables) == 1 and translation, "no one string table with a translation"):
        return
    lang, codepage = struct.unpack_from("<HH", translation[0])
    table_key, _, strings = tables[0]
    check(table_key.upper() == f"{lang:04X}{codepage:04X}",
          f"the string table {table_key} is not the translation {lang:04x}/{codepage}")
    strings = {k: v for k, v, _ in strings}
    for k, v in strings.items():
        print(f"  {k}: {v}")

    with open(os.path.join(source, "LICENSE")) as f:
        holder = re.search(r"^Copyright \(c\) (.+)$", f.read(), re.M).group(1)
    want = {"ProductName": "Vorlani", "InternalName": "Vorlani", "OriginalFilename": exe_name,
            "FileVersion": version, "ProductVersion": version}
    for key, value in want.items():
        check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, expected {value!r}")
    check("Vorlani" in strings.get("FileDescription", ""), f"FileDescription {strings.get('FileDescription')!r}")
    check(holder in strings.get("LegalCopyright", ""),
          f"LegalCopyright {strings.get('LegalCopyright')!r} does not name {holder!r}")


def main():
    exe, ver, source = sys.argv[1:4]
    for tool in ("wrestool", "icotool"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is not installed (scripts/bootstrap installs icoutils)", file=sys.stderr)
            return 1
    listing = run("wrestool", "-l", exe)
    print(f"$ wrestool -l {os.path.basename(exe)}\n{listing}")
    work = tempfile.mkdtemp(prefix="vorlani-exe-")
    try:
        icon(exe, listing, source, work)
        version(exe, listing, ver, source, os.path.basename(exe))
    finally:
        shutil.rmtree(work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
