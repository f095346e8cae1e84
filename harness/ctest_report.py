"""What a ctest run came to, in a few lines for scripts/test: each test that
failed with the end of its output, each one skipped with the line that says
why, and ctest's own count. ctest's console output (its log, kept by
scripts/test) gives each test's outcome; Testing/Temporary/LastTest.log in
the build folder gives what each test printed.

    python3 -m harness.ctest_report CONSOLE_LOG BUILD_DIR [--indent TEXT]
    python3 -m harness.ctest_report CONSOLE_LOG BUILD_DIR --first-failed
"""

import argparse
import os
import re

# "  12/147 Test  #83: GdiDeferral.Every... .....   Passed    1.06 sec", or
# "***Failed", "***Skipped", "***Timeout", "***Not Run", "***Exception: ...".
OUTCOME = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (.+?) \.+\s*(?:\*\*\*)?(\w[\w ]*?)[:\s]+(?:.*?([\d.]+) sec)?\s*$")
TAIL = 30
# GoogleTest's frame around a case's own lines, left out of the tail shown.
GTEST_FRAME = re.compile(r"^(Running main\(\) from |Note: Google Test filter|\[-{10}\]|\[={10}\]|\[  PASSED  \] 0 tests"
                         r"|\[  FAILED  \] 1 test, listed below|\s*1 FAILED TEST|\s*$)")


def outcomes(console):
    """[(test, outcome, seconds or None)] in the order they ended."""
    found = []
    with open(console, errors="replace") as f:
        for line in f:
            m = OUTCOME.match(line.rstrip("\n"))
            if m:
                found.append((m.group(1), m.group(2), m.group(3)))
    return found


def outputs(build):
    """{test: lines it printed} from the build's LastTest.log."""
    path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    found, name, lines, inside = {}, None, [], False
    if not os.path.exists(path):
        return found
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^\d+/\d+ Testing: (.+)$", line)
            if m:
                name, lines, inside = m.group(1), [], False
            elif name and line == "Output:":
                inside = None  # the rule under "Output:" comes first
            elif name and inside is None:
                inside = True
            elif name and inside and line == "<end of output>":
                found[name] = lines
                name, inside = None, False
            elif name and inside:
                lines.append(line)
    return found


def skip_reason(lines):
    """The line a skipped test gave for it: its SKIP line, else its last."""
    for line in lines:
        if line.startswith("SKIP"):
            return line
    return lines[-1] if lines else "(it said nothing)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("console")
    parser.add_argument("build")
    parser.add_argument("--indent", default="")
    parser.add_argument("--first-failed", action="store_true", help="print the first failed test's name alone")
    args = parser.parse_args()
    ended = outcomes(args.console)
    failed = [(t, o, s) for t, o, s in ended if o not in ("Passed", "Skipped")]
    if args.first_failed:
        if failed:
            print(failed[0][0])
        return
    printed = outputs(args.build)
    pad = args.indent
    for test, outcome, seconds in failed:
        lines = [line for line in printed.get(test, []) if not GTEST_FRAME.match(line)]
        print(f"{pad}FAILED {test} ({outcome.lower()}{f', {seconds} s' if seconds else ''})"
              + (f"; the end of its output:" if lines else ", no output"))
        for line in lines[-TAIL:]:
            print(f"{pad}   {line}")
    for test, outcome, _ in ended:
        if outcome == "Skipped":
            print(f"{pad}skipped {test}: {skip_reason(printed.get(test, []))}")
    with open(args.console, errors="replace") as f:
        for line in f:
            if re.match(r"^\d+% tests passed", line) or line.startswith("Total Test time"):
                print(pad + line.strip())


if __name__ == "__main__":
    main()
