#!/usr/bin/env python3
"""Runs the link of a program on the page's host and fails it when binaryen's
ASYNCIFY pass finds no function for a name the link settings give it.

    asyncify_check.py -- LINK COMMAND...

emcc only warns of such a name; here it means the function ASYNCIFY_ADD
names (user32's call of a window procedure) is no longer one of the
program's, so a wait inside a window procedure would not return through it
(link-settings.cmake says why). The outputs are removed, so that the next
build links again.
"""

import os
import subprocess
import sys


def outputs(command):
    """What the link writes: the -o file and, for a .js, its .wasm."""
    if "-o" not in command:
        return []
    out = command[command.index("-o") + 1]
    return [out, os.path.splitext(out)[0] + ".wasm"]


def main():
    command = sys.argv[sys.argv.index("--") + 1:]
    run = subprocess.run(command, stderr=subprocess.PIPE, text=True)
    lines = run.stderr.splitlines()
    missing = [line for line in lines if line.startswith("warning: Asyncify")]
    for line in lines:
        if line not in missing:
            print(line, file=sys.stderr)
    if run.returncode != 0:
        return run.returncode
    if missing:
        for path in outputs(command):
            if os.path.exists(path):
                os.remove(path)
        names = "; ".join(line.split(": ", 2)[-1].split(" (")[0] for line in missing)
        print(f"error: ASYNCIFY names a function the program hasn't got ({names}): user32's Send "
              "(user32/state.h), the one call of a window procedure, must stay a function of that name, "
              "or a wait inside a window procedure breaks the page (platform/host/browser/link-settings.cmake)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
