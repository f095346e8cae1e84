"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (WebDriver's HTTP
protocol), with the same tab interface as devtools.py's Chromium (navigate,
evaluate, wait_for, screenshot, mouse, press, problems, close).

    with WebKit(ratio=2) as browser:
        page = browser.new_page()
        page.navigate(url)

WebKitWebDriver is Debian's webkit2gtk-driver's, and MiniBrowser the one
libwebkit2gtk-4.1 ships (VORLANI_MINIBROWSER names another). MiniBrowser
needs a display: each browser has an Xvfb of its own, and GTK's scale
(GDK_SCALE) gives the device pixel ratio. WebDriver has no way to run a
script before the page's own, so what a test watches from the start its
server puts in the page (engines_test.py); what the page writes on its
console is read from there too (problems()).
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import time
import urllib.error
import urllib.request

from remote import Closing, DevToolsError, Tab, decode_png, stop

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# What a watch script the server put in the page collected from its console.
PROBLEMS = "(window.__vorlaniProblems || [])"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit(Closing):
    name = "WebKit"

    def __init__(self, width=800, height=600, ratio=1):
        self.ratio = ratio
        driver = shutil.which("WebKitWebDriver")
        browser = os.environ.get("VORLANI_MINIBROWSER", MINIBROWSER)
        if not driver or not os.path.exists(browser):
            raise DevToolsError("no WebKitWebDriver or MiniBrowser (scripts/bootstrap installs webkit2gtk-driver)")
        self.xvfb = self.driver = None
        self.session = None
        try:
            display = self._start_display(width * ratio + 200, height * ratio + 400)
            env = dict(os.environ, DISPLAY=display, GDK_SCALE=str(ratio), GDK_BACKEND="x11")
            env.pop("WAYLAND_DISPLAY", None)
            self.port = free_port()
            self.driver = subprocess.Popen([driver, f"--port={self.port}"], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            options = {"binary": browser, "args": ["--automation"]}
            deadline = time.monotonic() + 30
            while True:
                try:
                    answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
                        "webkitgtk:browserOptions": options}}})
                    break
                except (ConnectionError, urllib.error.URLError):
                    if time.monotonic() > deadline:
                        raise DevToolsError("WebKitWebDriver answered nothing within 30 s")
                    time.sleep(0.1)
            self.session = answer["sessionId"]
            self.send("POST", "window/rect", {"x": 0, "y": 0, "width": width, "height": height})
        except Exception:
            self.close()
            raise

    def _start_display(self, width, height):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise DevToolsError("Xvfb started no display")
        return ":" + number

    def _request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as f:
                return json.load(f)["value"]
        except urllib.error.HTTPError as e:
            answer = json.load(e).get("value", {})
            raise DevToolsError(f"{method} {path}: {answer.get('error')}: {answer.get('message')}")

    def send(self, method, what, body=None, timeout=60):
        return self._request(method, f"/session/{self.session}/{what}", body, timeout)

    def close(self):
        if self.session:
            try:
                self._request("DELETE", f"/session/{self.session}", timeout=10)
            except Exception:
                pass
            self.session = None
        for proc in (self.driver, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                stop(proc, 5)

    def new_page(self, watch_script=None):
        """The browser's one window, on a blank page. `watch_script` can't be
        run before a page's own here: the server must put it in."""
        self.send("POST", "url", {"url": "about:blank"})
        return Page(self)


class Page(Tab):
    def __init__(self, browser):
        self.browser = browser

    def pump(self, wait=0.0):
        """WebDriver sends no events (problems() reads the page's own record): only waits."""
        time.sleep(wait)

    def navigate(self, url, timeout=30):
        self.browser.send("POST", "url", {"url": url}, timeout + 30)

    def reload(self, timeout=30):
        self.browser.send("POST", "refresh", {}, timeout + 30)

    def evaluate(self, expression, timeout=30):
        script = ("const done = arguments[arguments.length - 1];"
                  "Promise.resolve().then(() => (0, eval)(arguments[0]))"
                  ".then(v => done({value: v === undefined ? null : v}), e => done({error: String(e)}));")
        answer = self.browser.send("POST", "execute/async", {"script": script, "args": [expression]}, timeout + 30)
        if "error" in answer:
            raise DevToolsError(f"{expression}: {answer['error']}")
        return answer.get("value")

    def screenshot_rows(self, x, y, width, height):
        """A rectangle of the page given in CSS pixels, as rows of RGB bytes in
        device pixels, cut from a screenshot of the whole viewport."""
        shot = decode_png(base64.b64decode(self.browser.send("GET", "screenshot")))
        r = self.browser.ratio
        left, top = round(x * r), round(y * r)
        return [row[left * 3:(left + round(width * r)) * 3] for row in shot[top:top + round(height * r)]]

    def mouse(self, kind, x, y, button="none", buttons=0):
        number = {"left": 0, "middle": 1, "right": 2}.get(button, 0)
        move = {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0}
        steps = {"mouseMoved": [move], "mousePressed": [move, {"type": "pointerDown", "button": number}],
                 "mouseReleased": [move, {"type": "pointerUp", "button": number}]}[kind]
        self.browser.send("POST", "actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]})

    def problems(self):
        try:
            return [tuple(p) for p in self.evaluate(PROBLEMS)]
        except DevToolsError:
            return []

    def close(self):
        self.browser.send("POST", "url", {"url": "about:blank"})
