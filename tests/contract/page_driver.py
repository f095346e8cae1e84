#!/usr/bin/env python3
"""The host contract on the page's host, in headless Chromium.

    page_driver.py FOLDER

FOLDER holds the contract's page (index.html, from contract.html) and the
program built for the page's host (contract.js, contract.wasm: asked_run.cpp
over the browser host). It is served on a free port of 127.0.0.1; the
program runs the contract's rows and asks this driver for what they need
from outside (asking.py): its canvas's pixels, input as the browser's own
mouse and key events at the time it asks for, the clock set (the page
shifts what the host reads of it), and a file on its way, which comes when
it asks. Prints the table; exits 1 if a row fails, the program does not end
with the code it says, or the page reports an error.
"""

import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "web"))
import asking  # noqa: E402
import devtools  # noqa: E402
import serve  # noqa: E402

# Places on the page outside the canvas: 800x600, the 100x100 canvas six
# times over in its middle, from x = 100 to 700.
OUTSIDE = [(30, 300), (760, 500)]
COMING = "/contract/coming.bin"
LIMIT = 120  # seconds for the whole run

LOOK = """(() => {
  const canvas = [...document.querySelectorAll('canvas')].find(c => c.getAttribute('aria-label') === %s);
  if (!canvas) return 'missing: no canvas of that window on the page';
  if (canvas.style.display === 'none') return 'missing: its canvas is not shown';
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const hex = [];
  for (let i = 0; i < data.length; i += 4)
    hex.push(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0'));
  return [canvas.width, canvas.height, hex.join('')];
})()"""

PLACE = """(() => {
  const canvas = [...document.querySelectorAll('canvas')].find(c => c.getAttribute('aria-label') === %s);
  if (!canvas) return null;
  const r = canvas.getBoundingClientRect();
  return [r.left, r.top, r.width / canvas.width, r.height / canvas.height];
})()"""


class PageHost(asking.Host):
    def __init__(self, page):
        self.page = page
        self.outside = 0
        self.pointer = OUTSIDE[0]
        self.held = 0

    def look(self, caption):
        value = self.page.evaluate(LOOK % json.dumps(caption))
        if isinstance(value, str):
            raise asking.NotThere(value)
        width, height, hex = value
        pixels = [int(hex[i:i + 6], 16) for i in range(0, len(hex), 6)]
        return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]

    def can(self, kind):
        return True

    def mouse(self, kind, at, button="none"):
        self.pointer = at
        self.page.mouse(kind, at[0], at[1], button, self.held)

    def client_point(self, caption, x, y):
        place = self.page.evaluate(PLACE % json.dumps(caption))
        if not place:
            raise asking.NotThere("missing: no canvas of that window on the page")
        left, top, kx, ky = place
        return left + (x + 0.5) * kx, top + (y + 0.5) * ky

    def do(self, kind, caption, x, y, key):
        if kind in ("press", "press-outside"):
            at = self.client_point(caption, x, y) if kind == "press" else OUTSIDE[self.outside]
            self.mouse("mouseMoved", at)
            self.held = 1
            self.mouse("mousePressed", at, "left")
        elif kind in ("release", "release-outside"):
            self.held = 0
            self.mouse("mouseReleased", self.pointer, "left")
        elif kind == "move-outside":
            self.outside = 1 - self.outside
            self.mouse("mouseMoved", OUTSIDE[self.outside])
        elif kind in ("key-down", "key-up"):
            letter = chr(key)
            self.page.send("Input.dispatchKeyEvent", {
                "type": "keyDown" if kind == "key-down" else "keyUp", "code": "Key" + letter, "key": letter.lower(),
                "windowsVirtualKeyCode": key})

    def set_clock(self, milliseconds):
        self.page.evaluate(f"__contract.setClock({milliseconds})")

    def file_later(self, after_ms):
        self.session.later(after_ms, lambda: self.page.evaluate("__contract.arrive(new Uint8Array([1, 2, 3]))"))
        return COMING


def run(folder):
    with serve.Server(folder) as server, devtools.Chromium() as browser:
        page = browser.new_page()
        page.navigate(server.url + "index.html")
        session = asking.Session(PageHost(page))
        deadline = time.monotonic() + LIMIT
        code = None
        while time.monotonic() < deadline:
            lines, code = page.evaluate("[__contract.lines.splice(0), __contract.end]")
            for line in lines:
                answer = session.take(line)
                if answer is not None:
                    page.evaluate(f"__contract.answers.push({json.dumps(answer)})")
            session.run_due()
            if code is not None and not lines:
                break
            if any(kind == "exception" for kind, _ in page.problems()):
                break  # the program stopped with an error: the table says how far it came
            time.sleep(0.002)
        else:
            print(f"the program did not end within {LIMIT} s", flush=True)
        # The driver's own reading of the canvas, many times over, draws Chromium's advice.
        problems = [p for p in page.problems() if "willReadFrequently" not in p[1]]
    for line in session.said:
        print(f"  the program said: {line}", flush=True)
    for kind, text in problems:
        print(f"  the page reported ({kind}): {text}", flush=True)
    return session.table(code, "the page's host (headless Chromium)") + len(problems)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        return 1 if run(sys.argv[1]) else 0
    except devtools.DevToolsError as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
