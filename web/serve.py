#!/usr/bin/env python3
"""Serves the browser edition's site on this machine only (127.0.0.1).

    serve.py [--port PORT] [SITE]      (SITE: build/web by default)

Prints the address to open and serves until interrupted. The tests use
Server from here to serve a site of their own on a free port.
"""

import argparse
import functools
import http.server
import os
import sys
import threading

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",  # streaming compilation needs it
        ".js": "text/javascript",
        ".wav": "audio/wav",
        ".bmp": "image/bmp",
        ".ttf": "font/ttf",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # Every load sees the site as it is on disk, a fresh build included.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server:
    """A site served from a thread: `with Server(folder) as s: s.url`."""

    def __init__(self, site, port=0):
        handler = functools.partial(_Handler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--port", type=int, default=8000, help="0 picks a free one (default 8000)")
    ap.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web"))
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"serve.py: no index.html in {args.site}; scripts/web builds the site", file=sys.stderr)
        return 1
    server = Server(args.site, args.port)
    print(f"Vorlani is at {server.url} (Ctrl-C stops)", flush=True)
    try:
        server.httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.httpd.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
