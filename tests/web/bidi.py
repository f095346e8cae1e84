"""Headless Firefox driven over WebDriver BiDi, with the same tab interface as
devtools.py's Chromium (navigate, evaluate, wait_for, screenshot, mouse,
press, problems, close).

    with Firefox(ratio=2) as browser:
        page = browser.new_page(watch_script)
        page.navigate(url)

Firefox is Debian's firefox-esr on PATH, or VORLANI_FIREFOX. It runs with a
profile of its own in a fresh folder, its BiDi socket on a free port of
127.0.0.1 (which it names on standard error), spoken through
python3-websocket. Each tab's viewport is the size given, at the device
pixel ratio given.
"""

import base64
import json
import os
import re
import subprocess
import threading
import time

from remote import DevToolsError, SocketBrowser, Tab, find_browser

# The profile's settings: no first-run pages, updates or telemetry, and sound
# allowed to start (as the tests press before any sound all the same).
PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "media.autoplay.default": 0,
}


def find_firefox():
    return find_browser("VORLANI_FIREFOX", ("firefox-esr", "firefox"))


def value_of(remote):
    """A BiDi remote value as Python's."""
    kind, v = remote.get("type"), remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}.get(v, v)
    if kind in ("array", "set"):
        return [value_of(item) for item in v or []]
    if kind == "object":
        return {key if isinstance(key, str) else value_of(key): value_of(item) for key, item in v or []}
    if kind in ("string", "boolean", "bigint"):
        return int(v) if kind == "bigint" else v
    return v


class Firefox(SocketBrowser):
    name = "Firefox"
    quit_seconds = 10

    def __init__(self, width=800, height=600, ratio=1):
        self.width, self.height, self.ratio = width, height, ratio
        self._open_profile("vorlani-firefox-", "firefox.log")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for key, value in PREFS.items():
                f.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
        self.proc = subprocess.Popen([find_firefox(), "--headless", "--no-remote", "--profile", self.profile,
                                      "--remote-debugging-port=0", "about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.PIPE, text=True)
        try:
            self._connect(self._socket() + "/session")
            self.send("session.new", {"capabilities": {}})
        except Exception:
            self.close()
            raise

    def _socket(self):
        """Firefox names its socket on standard error; the rest goes to the log."""
        found, lines = [], []

        def read():
            for line in self.proc.stderr:
                lines.append(line)
                m = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if m and not found:
                    found.append(m.group(1))
                if not self.log.closed:
                    self.log.write(line)

        threading.Thread(target=read, daemon=True).start()
        deadline = time.monotonic() + 30
        while not found:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise DevToolsError("firefox opened no BiDi socket within 30 s:\n" + "".join(lines)[-3000:])
            time.sleep(0.05)
        return found[0]

    def _quit(self):
        self.send("browser.close", timeout=10)

    def _is_event(self, msg):
        return msg.get("type") == "event"

    def _error(self, reply):
        return f"{reply.get('error')}: {reply.get('message')}" if reply.get("type") == "error" else None

    def send(self, method, params=None, timeout=30):
        return self._answer(method, self._post(method, params), timeout)

    def events(self, wait=0.0):
        self._gather(wait)
        taken, self.pending = self.pending, []
        return taken

    def new_page(self, watch_script=None):
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        return Page(self, context, watch_script)


class Page(Tab):
    """One tab. Console errors and warnings and uncaught exceptions are
    collected as they come (problems())."""

    def __init__(self, browser, context, watch_script):
        self.browser, self.context = browser, context
        self.console = []
        self.pointer = (0, 0)
        self.send("browsingContext.setViewport", {
            "context": context, "viewport": {"width": browser.width, "height": browser.height},
            "devicePixelRatio": browser.ratio})
        self.send("session.subscribe", {"events": ["log.entryAdded"], "contexts": [context]})
        self.script = None
        if watch_script:
            self.script = self.send("script.addPreloadScript", {
                "functionDeclaration": "() => {\n" + watch_script + "\n}", "contexts": [context]})["script"]

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, timeout)

    def pump(self, wait=0.0):
        for e in self.browser.events(wait):
            if e.get("method") == "log.entryAdded":
                entry = e.get("params", {})
                if entry.get("source", {}).get("context") in (None, self.context):
                    self.console.append((entry.get("level"), entry.get("text") or ""))

    def problems(self):
        self.pump()
        self.browser.pending = [e for e in self.browser.pending if e.get("method") != "log.entryAdded"]
        return [(kind, text) for kind, text in self.console if kind in ("error", "warn")]

    def navigate(self, url, timeout=30):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"}, timeout)

    def reload(self, timeout=30):
        self.send("browsingContext.reload", {"context": self.context, "wait": "complete"}, timeout)

    def evaluate(self, expression, timeout=30):
        result = self.send("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                               "awaitPromise": True, "resultOwnership": "none"}, timeout)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise DevToolsError(f"{expression}: {details.get('text')}")
        return value_of(result.get("result", {}))

    def screenshot(self, x, y, width, height):
        """PNG bytes of a rectangle of the page, given in CSS pixels, at the device pixel ratio."""
        clip = {"type": "box", "x": x, "y": y, "width": width, "height": height}
        data = self.send("browsingContext.captureScreenshot", {"context": self.context, "clip": clip})["data"]
        return base64.b64decode(data)

    def _pointer(self, actions):
        self.send("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]})

    def mouse(self, kind, x, y, button="none", buttons=0):
        """One mouse event, as devtools.py's Page.mouse takes it."""
        number = {"left": 0, "middle": 1, "right": 2}.get(button, 0)
        move = {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}
        if kind == "mouseMoved":
            self._pointer([move])
        elif kind == "mousePressed":
            self._pointer([move, {"type": "pointerDown", "button": number}])
        elif kind == "mouseReleased":
            self._pointer([move, {"type": "pointerUp", "button": number}])

    def close(self):
        self.send("browsingContext.close", {"context": self.context})
