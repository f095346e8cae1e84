"""Headless Chromium driven over its DevTools protocol, and the PNG reader
for its screenshots.

    with Chromium() as browser:
        page = browser.new_page()
        page.navigate(url)
        page.evaluate("document.title")
        rows = decode_png(page.screenshot(x, y, w, h))

Chromium is the one on PATH, or VORLANI_CHROMIUM. It runs with a profile of
its own in a fresh folder, without the sandbox only when run as root (which
it requires), and its DevTools socket listens on a free port of 127.0.0.1.
The socket is spoken through python3-websocket.
"""

import base64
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
    pass


def find_chromium():
    named = os.environ.get("VORLANI_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise DevToolsError("no chromium on PATH (scripts/bootstrap installs it; VORLANI_CHROMIUM names another)")


class Chromium:
    def __init__(self, width=800, height=600, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="vorlani-chromium-")
        args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", f"--user-data-dir={self.profile}",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                f"--window-size={width},{height}", *extra_args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log = open(os.path.join(self.profile, "chromium.log"), "w+")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.ws = None
        self.next_id = 1
        self.pending = []  # events read while waiting for an answer
        try:
            self.ws = websocket.create_connection(self._browser_socket(), timeout=30,
                                                  enable_multithread=False, suppress_origin=True)
        except Exception:
            self.close()
            raise

    def _browser_socket(self):
        """Chromium writes its port and the browser's socket path into the profile."""
        marker = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise DevToolsError(f"chromium ended with {self.proc.returncode}:\n{self.output()}")
            try:
                with open(marker) as f:
                    lines = f.read().split()
                if len(lines) >= 2:
                    return f"ws://127.0.0.1:{lines[0]}{lines[1]}"
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise DevToolsError(f"chromium opened no DevTools socket within 30 s:\n{self.output()}")

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-3000:]

    def close(self):
        if self.ws:
            try:
                self.send("Browser.close")
            except Exception:
                pass
            self.ws.close()
            self.ws = None
        if self.proc.poll() is None:
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # The protocol ------------------------------------------------------------

    def _read(self, timeout):
        self.ws.settimeout(timeout)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None

    def send(self, method, params=None, session=None, timeout=30):
        """Sends a command and returns its result; events that come first are kept."""
        msg_id = self.next_id
        self.next_id += 1
        msg = {"id": msg_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError(f"no answer to {method} within {timeout} s")
            reply = self._read(left)
            if reply is None:
                continue
            if reply.get("id") == msg_id:
                if "error" in reply:
                    raise DevToolsError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self.pending.append(reply)

    def post(self, method, params=None, session=None):
        """Sends a command without waiting for its answer, which is dropped when it comes."""
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        self.next_id += 1
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))

    def events(self, session=None, wait=0.0):
        """The events that came so far (after waiting up to `wait` seconds for more)."""
        deadline = time.monotonic() + wait
        while True:
            left = deadline - time.monotonic()
            msg = self._read(max(left, 0.001))
            if msg is None:
                if left <= 0:
                    break
                continue
            if "method" in msg:
                self.pending.append(msg)
        taken = [e for e in self.pending if session is None or e.get("sessionId") == session]
        self.pending = [e for e in self.pending if e not in taken]
        return taken

    def new_page(self, watch_script=None):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, watch_script)


class Page:
    """One tab. Console messages, uncaught exceptions and the browser's own
    error log entries are collected as they come (problems()), and with the
    Network domain enabled the address of every response the tab got
    (responses)."""

    def __init__(self, browser, target, session, watch_script):
        self.browser = browser
        self.target = target
        self.session = session
        self.console = []
        self.responses = []
        for domain in ("Page", "Runtime", "Log"):
            self.send(f"{domain}.enable")
        if watch_script:
            self.send("Page.addScriptToEvaluateOnNewDocument", {"source": watch_script})

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def post(self, method, params=None):
        self.browser.post(method, params, self.session)

    def _collect(self, events):
        for e in events:
            method, params = e["method"], e.get("params", {})
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                self.console.append((params.get("type"), text))
            elif method == "Runtime.exceptionThrown":
                d = params.get("exceptionDetails", {})
                text = d.get("exception", {}).get("description") or d.get("text", "")
                self.console.append(("exception", text))
            elif method == "Log.entryAdded":
                entry = params.get("entry", {})
                self.console.append((f"log-{entry.get('level')}", f"{entry.get('text')} {entry.get('url', '')}"))
            elif method == "Network.responseReceived":
                self.responses.append(params.get("response", {}).get("url", ""))
            elif method == "Page.loadEventFired":
                self.loaded = True

    def pump(self, wait=0.0):
        self._collect(self.browser.events(self.session, wait))

    def problems(self):
        """Console errors and warnings, uncaught exceptions, error log entries."""
        self.pump()
        return [(kind, text) for kind, text in self.console
                if kind in ("error", "warning", "assert", "exception", "log-error", "log-warning")]

    def navigate(self, url, timeout=30):
        self.loaded = False
        self.send("Page.navigate", {"url": url})
        deadline = time.monotonic() + timeout
        while not self.loaded:
            if time.monotonic() > deadline:
                raise DevToolsError(f"{url} did not load within {timeout} s")
            self.pump(0.05)

    def reload(self, timeout=30):
        self.loaded = False
        self.send("Page.reload")
        deadline = time.monotonic() + timeout
        while not self.loaded:
            if time.monotonic() > deadline:
                raise DevToolsError(f"the page did not load again within {timeout} s")
            self.pump(0.05)

    def evaluate(self, expression, timeout=30):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise DevToolsError(f"timed out after {timeout:.0f} s waiting for {what}")
            self.pump(0.03)

    def screenshot(self, x, y, width, height):
        """PNG bytes of a rectangle of the page, in CSS pixels at scale 1."""
        clip = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        data = self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return base64.b64decode(data)

    def screenshot_rows(self, x, y, width, height):
        """The same rectangle as rows of RGB bytes, in device pixels."""
        return decode_png(self.screenshot(x, y, width, height))

    def mouse(self, kind, x, y, button="none", buttons=0):
        """One mouse event as the browser gets it from the system. `buttons`
        are the buttons held during or after it (1 left, 2 right, 4 middle)."""
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": buttons, "clickCount": 1})

    def press(self, x, y, hold=0.1):
        """Moves to (x, y) and presses the left button there for `hold` seconds."""
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1)
        time.sleep(hold)
        self.mouse("mouseReleased", x, y, "left", 0)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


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
