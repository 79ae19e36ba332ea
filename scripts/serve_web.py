#!/usr/bin/env python3
"""Serves the browser build to this machine and to phones on the same network.

    serve_web.py DIR [--port 8000] [--bind 0.0.0.0]

Like `python3 -m http.server`, but a browser that accepts gzip gets the page's program, data
and script compressed (about half the bytes over the air: 4.5 MB become 2.3 MB), and every
answer says "ask again" so a rebuilt page is never served stale from a phone's cache.
"""
import argparse
import email.utils
import gzip
import http.server
import io
import os
import sys
import threading

COMPRESSED = {".wasm", ".data", ".js", ".html", ".json", ".css", ".svg"}
TYPES = {".wasm": "application/wasm", ".data": "application/octet-stream", ".js": "text/javascript"}


class Handler(http.server.SimpleHTTPRequestHandler):
    # Compressed bodies by path, kept while the file's size and time stay the same.
    cache = {}
    lock = threading.Lock()

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], None) or super().guess_type(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        ext = os.path.splitext(path)[1]
        wants = "gzip" in self.headers.get("Accept-Encoding", "")
        if not wants or ext not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        try:
            st = os.stat(path)
            key = (path, st.st_size, st.st_mtime_ns)
            with self.lock:
                body = self.cache.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), 6)
                with self.lock:
                    for old in [k for k in self.cache if k[0] == path]:
                        del self.cache[old]
                    self.cache[key] = body
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.end_headers()
        return io.BytesIO(body)


def make_server(directory, port, bind):
    def handler(*args, **kwargs):
        return Handler(*args, directory=directory, **kwargs)
    return http.server.ThreadingHTTPServer((bind, port), handler)


def main():
    p = argparse.ArgumentParser(description="Serve the browser build, compressed for browsers that accept it.")
    p.add_argument("directory")
    p.add_argument("--port", type=int, default=8000)
    p.add_argument("--bind", default="0.0.0.0")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.directory, "index.html")):
        sys.exit(f"serve_web.py: {a.directory} holds no index.html (build the page with scripts/build_web.sh)")
    try:
        server = make_server(a.directory, a.port, a.bind)
    except OSError as e:
        sys.exit(f"serve_web.py: cannot listen on {a.bind}:{a.port}: {e.strerror}")
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
