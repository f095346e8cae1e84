"""What the package checks share: a list of failures kept as they are found,
a command's output, and the closing report.
"""

import subprocess
import sys

failures = []


def check(ok, what):
    """Notes `what` as a failure unless `ok`; returns `ok`."""
    if not ok:
        failures.append(what)
    return ok


def run(*argv, text=True):
    """The standard output of a command that must succeed."""
    return subprocess.run(argv, check=True, capture_output=True, text=text).stdout


def report():
    """Prints each failure, or PASS; the script's exit code."""
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    if not failures:
        print("PASS")
    return 1 if failures else 0
