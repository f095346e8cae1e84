"""Headless Chromium driven over its DevTools protocol (on remote.py's
socket browser), and the PNG reader for its screenshots (remote.py's).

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
import os
import subprocess
import time

from remote import DevToolsError, SocketBrowser, Tab, decode_png, find_browser  # noqa: F401 (decode_png too)


def find_chromium():
    return find_browser("VORLANI_CHROMIUM", ("chromium", "chromium-browser"))


class Chromium(SocketBrowser):
    def __init__(self, width=800, height=600, extra_args=()):
        self._open_profile("vorlani-chromium-", "chromium.log")
        args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", f"--user-data-dir={self.profile}",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                f"--window-size={width},{height}", *extra_args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        try:
            self._connect(self._browser_socket(), enable_multithread=False)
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

    # The protocol ------------------------------------------------------------

    def _quit(self):
        self.send("Browser.close")

    def _is_event(self, msg):
        return "method" in msg

    def _error(self, reply):
        return str(reply["error"].get("message")) if "error" in reply else None

    def send(self, method, params=None, session=None, timeout=30):
        """Sends a command and returns its result; events that come first are kept."""
        msg_id = self._post(method, params, **self._session(session))
        return self._answer(method, msg_id, timeout)

    def post(self, method, params=None, session=None):
        """Sends a command without waiting for its answer, which is dropped when it comes."""
        self._post(method, params, **self._session(session))

    @staticmethod
    def _session(session):
        return {"sessionId": session} if session else {}

    def events(self, session=None, wait=0.0):
        """The events that came so far (after waiting up to `wait` seconds for more)."""
        self._gather(wait)
        taken = [e for e in self.pending if session is None or e.get("sessionId") == session]
        self.pending = [e for e in self.pending if e not in taken]
        return taken

    def new_page(self, watch_script=None):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, watch_script)


class Page(Tab):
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

    def screenshot(self, x, y, width, height):
        """PNG bytes of a rectangle of the page, in CSS pixels at scale 1."""
        clip = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        data = self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return base64.b64decode(data)

    def mouse(self, kind, x, y, button="none", buttons=0):
        """One mouse event as the browser gets it from the system. `buttons`
        are the buttons held during or after it (1 left, 2 right, 4 middle)."""
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": buttons, "clickCount": 1})

    def press(self, x, y, hold=0.1):
        """Moves to (x, y) and presses the left button there for `hold` seconds."""
        self.mouse("mouseMoved", x, y)
        super().press(x, y, hold)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})
