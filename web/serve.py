#!/usr/bin/env python3
"""Serves the browser edition's site on this machine only (127.0.0.1).

    serve.py [--port PORT] [SITE]      (SITE: build/web by default)

Prints the address to open and serves until interrupted. The tests use
Server from here to serve a site of their own on a free port.
"""

import argparse
import email.utils
import functools
import gzip
import hashlib
import http.server
import io
import os
import sys
import threading

try:
    import brotli
except ImportError:  # gzip only
    brotli = None

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",  # streaming compilation needs it
        ".js": "text/javascript",
        ".wav": "audio/wav",
        ".flac": "audio/flac",
        ".bmp": "image/bmp",
        ".ttf": "font/ttf",
        ".webmanifest": "application/manifest+json",
    }

    # A browser gets each file compressed as a web server set up for a site
    # like this one sends it: brotli at its best (python3-brotli) to one that
    # takes it, else gzip at level 9; the compressed bytes are kept for the
    # next time the same bytes are asked for, from any copy of the site.
    packed = {}  # (encoding, SHA-256 of the file): compressed bytes

    def send_head(self):
        path = self.translate_path(self.path)
        if self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        accepted = [part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")]
        encoding = "br" if brotli and "br" in accepted else "gzip" if "gzip" in accepted else None
        if not encoding or not os.path.isfile(path):
            return super().send_head()
        try:
            st = os.stat(path)
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            return super().send_head()
        key = (encoding, hashlib.sha256(data).digest())
        body = self.packed.get(key)
        if body is None:
            body = brotli.compress(data, quality=11) if encoding == "br" else gzip.compress(data, 9, mtime=0)
            self.packed[key] = body
        if self._unchanged_since_asked(st):
            self.send_response(304)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)

    def _unchanged_since_asked(self, st):
        """A revalidation the file passes (If-Modified-Since), as the plain handler answers one."""
        since = self.headers.get("If-Modified-Since")
        if not since or "If-None-Match" in self.headers:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when.tzinfo is not None and int(st.st_mtime) <= when.timestamp()

    def end_headers(self):
        # Every load sees the site as it is on disk, a fresh build included.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):  # a page closed while a file was on its way
            super().handle_error(request, client_address)


class Server:
    """A site served from a thread: `with Server(folder) as s: s.url`. A test
    may give a handler of its own, a subclass of Handler."""

    def __init__(self, site, port=0, handler=None):
        handler = functools.partial(handler or Handler, directory=site)
        self.httpd = _Server(("127.0.0.1", port), handler)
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
