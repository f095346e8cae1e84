#!/usr/bin/env python3
"""The X errors the Linux program's host passes over, and those it doesn't.

    PYTHONPATH=CHECKOUT tests/e2e/x_errors.py PATH/x_errors_probe

SDL wakes its wait for events by sending an event to the window over a
connection of its own; sent as the window closes, it can reach the server
after the window is gone. On an Xvfb of the test's own, the probe makes that
happen with the host's handlers installed: the program goes on. Any other
error about a gone window still ends it as Xlib's handler does, with exit
code 1 and Xlib's report. Exits non-zero with a message on the first thing
that is wrong.
"""

import subprocess
import sys

from harness import xsession
from harness.playthrough import Failure, log, report

CASES = [
    # (argument, what it is, whether the program goes on)
    ("send", "an event sent to a window that is gone", True),
    ("map", "a gone window asked to be mapped", False),
]


def check(probe):
    with xsession.Display() as disp:
        for argument, what, goes_on in CASES:
            run = subprocess.run([probe, argument], env=disp.env, capture_output=True, text=True, timeout=30)
            went_on = run.returncode == 0 and run.stdout == "went on\n"
            log(f"  {what}: exit code {run.returncode}, said {run.stderr.strip()[:60]!r}")
            if goes_on and not went_on:
                raise Failure(f"{what} ended the program: exit code {run.returncode}, {run.stderr.strip()!r}")
            if not goes_on and (run.returncode != 1 or "BadWindow" not in run.stderr):
                raise Failure(f"{what} did not end the program with Xlib's report: exit code {run.returncode}")


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return report(lambda: check(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
