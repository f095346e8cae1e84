"""What the three browser clients share: the error they raise, a browser
process with a profile folder and a log of its own spoken to in JSON over a
websocket (Chromium's DevTools in devtools.py, Firefox's WebDriver BiDi in
bidi.py), the tab's calls that need nothing of the protocol, and the PNG
reader for their screenshots. webdriver.py's WebKit speaks HTTP instead and
takes only the stopping of its processes and the tab's calls.
"""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

import websocket


class DevToolsError(Exception):
    """Named for the first client; every client raises it."""


def find_browser(variable, names):
    """The program the environment `variable` names, or the first of `names` on PATH."""
    named = os.environ.get(variable)
    if named:
        return named
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    raise DevToolsError(f"no {names[0]} on PATH (scripts/bootstrap installs it; {variable} names another)")


def stop(proc, seconds):
    """Waits up to `seconds` for a process that was asked to end, then kills it."""
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Closing:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class SocketBrowser(Closing):
    """A browser in a fresh profile folder, with its log there, answering
    numbered commands on a websocket and sending events between the answers
    (kept in `pending` until asked for). A subclass starts the process and
    says what an event and an error look like, and how the browser is asked
    to quit and how long it is given."""

    quit_seconds = 5

    def _open_profile(self, prefix, log_name):
        self.profile = tempfile.mkdtemp(prefix=prefix)
        self.log = open(os.path.join(self.profile, log_name), "w+")
        self.ws = None
        self.next_id = 1
        self.pending = []  # events read while waiting for an answer

    def _connect(self, url, **options):
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True, **options)

    def _quit(self):
        raise NotImplementedError

    def _is_event(self, msg):
        raise NotImplementedError

    def _error(self, reply):
        """The text of the error a reply carries, or None."""
        raise NotImplementedError

    def close(self):
        if self.ws:
            try:
                self._quit()
            except Exception:
                pass
            self.ws.close()
            self.ws = None
        if self.proc.poll() is None:
            stop(self.proc, self.quit_seconds)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read(self, timeout):
        self.ws.settimeout(timeout)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None

    def _post(self, method, params=None, **extra):
        """Sends a command and returns its number."""
        msg_id = self.next_id
        self.next_id += 1
        self.ws.send(json.dumps({"id": msg_id, "method": method, "params": params or {}, **extra}))
        return msg_id

    def _answer(self, method, msg_id, timeout):
        """The result of command `msg_id`; events that come first are kept."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError(f"no answer to {method} within {timeout} s")
            reply = self._read(left)
            if reply is None:
                continue
            if self._is_event(reply):
                self.pending.append(reply)
            elif reply.get("id") == msg_id:
                error = self._error(reply)
                if error is not None:
                    raise DevToolsError(f"{method}: {error}")
                return reply.get("result", {})

    def _gather(self, wait):
        """Keeps the events that came so far, after waiting up to `wait` seconds for more."""
        deadline = time.monotonic() + wait
        while True:
            left = deadline - time.monotonic()
            msg = self._read(max(left, 0.001))
            if msg is None:
                if left <= 0:
                    break
                continue
            if self._is_event(msg):
                self.pending.append(msg)


class Tab:
    """A tab's calls built on its own evaluate, mouse and pump."""

    def wait_for(self, expression, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise DevToolsError(f"timed out after {timeout:.0f} s waiting for {what}")
            self.pump(0.03)

    def press(self, x, y, hold=0.1):
        """Presses the left button at (x, y) for `hold` seconds."""
        self.mouse("mousePressed", x, y, "left", 1)
        time.sleep(hold)
        self.mouse("mouseReleased", x, y, "left", 0)

    def screenshot_rows(self, x, y, width, height):
        """The rectangle of screenshot() as rows of RGB bytes, in device pixels."""
        return decode_png(self.screenshot(x, y, width, height))


def decode_png(data):
    """A PNG of 8-bit RGB or RGBA as rows of RGB bytes, top row first."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise DevToolsError("not a PNG")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise DevToolsError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace} is not read here")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, prior = [], bytearray(stride)
    for j in range(height):
        kind = raw[j * (stride + 1)]
        line = bytearray(raw[j * (stride + 1) + 1:(j + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prior[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prior[i]
                c = prior[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        prior = line
        if bpp == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return rows
