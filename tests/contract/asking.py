#!/usr/bin/env python3
"""The drivers' half of the host contract (asked_run.cpp): the answers to the
program's questions, the input it asks for at the time it asks, and the
table of its rows.

    asking.py PROGRAM   runs a contract program with no one outside: every
                        row that needs a look, an input, the clock set or a
                        file sent is n.a. (a new host's first run)

A driver gives a Host: how to look at a window, do an input now, set the
clock and send a file later, for its machine. Session.take(line) takes one
line of the program's output and says what to answer; Session.run_due()
does the inputs whose time has come. A driver whose program writes to a
pipe calls run(); one that reads the program otherwise (page_driver.py)
calls both itself as the program runs, and Session.table(code) at the end.
"""

import queue
import subprocess
import sys
import threading
import time

QUESTION, SAYS = "contract? ", "contract! "


class NotThere(Exception):
    """A look or an input that this host can't give ("n.a.") or that found
    no window to act on ("missing")."""

    def __init__(self, answer):
        super().__init__(answer)
        self.answer = answer


class Host:
    """What a driver does for its host; each method may raise NotThere."""

    def look(self, caption):
        """(width, height, rows of 0xRRGGBB) of the window's client area."""
        raise NotThere("n.a. this host has no screen to look at")

    def can(self, kind):
        """Whether do() can make this kind of input."""
        return False

    def do(self, kind, caption, x, y, key):
        """One input now: press, release, press-outside, release-outside, move-outside, key-down, key-up."""
        raise NotThere("n.a. this host takes no input from outside")

    def set_clock(self, milliseconds):
        raise NotThere("n.a. this host's clock can't be set from outside")

    def file_later(self, after_ms):
        """The path of a file on its way to the program, which comes in `after_ms` (self.session.later)."""
        raise NotThere("n.a. on this host a file is there or not")


class Session:
    def __init__(self, host):
        self.host = host
        host.session = self
        self.rows = []        # (id, result, promise, detail)
        self.exit = None      # (code, promise) the program said it ends with
        self.due = []         # (when, action), in order
        self.said = []        # everything else the program wrote

    def later(self, after_ms, action):
        self.due.append((time.monotonic() + after_ms / 1000, action))
        self.due.sort(key=lambda item: item[0])

    def run_due(self):
        while self.due and self.due[0][0] <= time.monotonic():
            _, action = self.due.pop(0)
            try:
                action()
            except NotThere as e:
                self.said.append(f"(an input it asked for could not be made: {e.answer})")

    def next_due(self):
        return self.due[0][0] if self.due else None

    def take(self, line):
        """One line the program wrote; the answer to give, or None."""
        if line.startswith(QUESTION):
            try:
                return self.answer(line[len(QUESTION):].split(" "))
            except NotThere as e:
                return e.answer
        if line.startswith(SAYS + "row "):
            self.rows.append(tuple((line[len(SAYS + "row "):].split("\t") + ["", "", "", ""])[:4]))
        elif line.startswith(SAYS + "exit "):
            code, promise = line[len(SAYS + "exit "):].split("\t", 1)
            self.exit = (int(code), promise)
        else:
            self.said.append(line)
        return None

    def answer(self, words):
        what = words[0]
        if what == "look":
            width, height, rows = self.host.look(" ".join(words[1:]))
            return f"{width} {height} " + "".join(f"{p:06X}" for row in rows for p in row)
        if what == "later":
            after, kind, caption, x, y, key = int(words[1]), words[2], words[3], int(words[4]), int(words[5]), \
                int(words[6])
            if not self.host.can(kind):  # said now, not when it would be due
                raise NotThere(f"n.a. this host's driver can't make {kind}")
            self.later(after, lambda: self.host.do(kind, caption, x, y, key))
            return "ok"
        if what == "clock":
            self.host.set_clock(int(words[1]))
            return "ok"
        if what == "file":
            return self.host.file_later(int(words[1]))
        return f"n.a. no answer to {what}"

    def table(self, code, label):
        """Prints the table with Exit's row checked against `code` (None: the
        program did not end); returns the number of rows that failed."""
        rows = list(self.rows)
        if self.exit:
            want, promise = self.exit
            if code == want:
                rows.append(("X1", "pass", promise, f"ended with {code}"))
            else:
                rows.append(("X1", "FAIL", promise, f"ended with {code}, not {want}"))
        else:
            rows.append(("X1", "FAIL", "Exit(code) ends the program with that code",
                         f"the program ended ({code}) before its last row"))
        print(f"the host contract on {label}", flush=True)
        for row, result, promise, detail in rows:
            print(f"{row:<3} {result:<4} {promise}{': ' + detail if detail else ''}", flush=True)
        return sum(1 for row in rows if row[1] == "FAIL")


def run(argv, host, label, limit=90, **popen):
    """Runs the program, answering on its standard input; prints the table
    and returns the number of rows that failed."""
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, **popen)
    lines = queue.Queue()

    def read():
        for line in proc.stdout:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    session = Session(host)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=0.005)
        except queue.Empty:
            line = ""
        if line is None:
            break
        if line:
            answer = session.take(line)
            if answer is not None:
                proc.stdin.write(answer + "\n")
                proc.stdin.flush()
        session.run_due()
    else:
        print(f"the program did not end within {limit} s", flush=True)
        proc.kill()
    code = proc.wait(10)
    for line in session.said:
        print(f"  the program said: {line}", flush=True)
    return session.table(code, label)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return 1 if run([sys.argv[1]], Host(), "a host with no one outside") else 0


if __name__ == "__main__":
    sys.exit(main())
