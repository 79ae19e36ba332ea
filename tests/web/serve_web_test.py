#!/usr/bin/env python3
"""The page server: compressed answers carry the same bytes, a rebuilt file is never served from
the old compressed copy, the program goes out as WebAssembly, and no path leaves the page's folder."""
import gzip
import os
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import serve_web  # noqa: E402


class ServeWebTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.dir.name, "site")
        os.mkdir(self.root)
        with open(os.path.join(self.dir.name, "secret.txt"), "w") as f:
            f.write("outside the page")
        self.write("index.html", b"<html>" + b"orvan " * 2000 + b"</html>")
        self.write("orvan.wasm", bytes(range(256)) * 64)
        self.write("icon.png", b"\x89PNG" + b"\0" * 100)
        self.server = serve_web.make_server(self.root, 0, "127.0.0.1")
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.dir.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(data)

    def get(self, path, gz):
        req = urllib.request.Request(self.base + path, headers={"Accept-Encoding": "gzip"} if gz else {})
        with urllib.request.urlopen(req) as r:
            body = r.read()
            return r.headers, gzip.decompress(body) if r.headers.get("Content-Encoding") == "gzip" else body

    def test_compressed_and_plain_answers_carry_the_same_bytes(self):
        for name, compressed in (("index.html", True), ("orvan.wasm", True), ("icon.png", False)):
            with self.subTest(name=name):
                with open(os.path.join(self.root, name), "rb") as f:
                    want = f.read()
                h, body = self.get(name, gz=True)
                self.assertEqual(body, want)
                self.assertEqual(h.get("Content-Encoding") == "gzip", compressed)
                self.assertEqual(h.get("Cache-Control"), "no-cache")
                _, plain = self.get(name, gz=False)
                self.assertEqual(plain, want)
        h, _ = self.get("orvan.wasm", gz=True)
        self.assertEqual(h.get("Content-Type"), "application/wasm")

    def test_a_rebuilt_file_is_served_new(self):
        self.get("orvan.wasm", gz=True)
        time.sleep(0.01)
        self.write("orvan.wasm", b"rebuilt" * 100)
        _, body = self.get("orvan.wasm", gz=True)
        self.assertEqual(body, b"rebuilt" * 100)

    def test_no_path_leaves_the_page_folder(self):
        for path in ("../secret.txt", "%2e%2e/secret.txt", "missing.js"):
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as e:
                    self.get(path, gz=True)
                self.assertEqual(e.exception.code, 404)


if __name__ == "__main__":
    unittest.main()
