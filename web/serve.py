#!/usr/bin/env python3
"""Serves the browser build on localhost, with the WebAssembly MIME type that streaming
compilation needs, gzip-compressed for a browser that takes it, and cached by the browser: each
file carries an ETag and is asked after again on each load (Cache-Control: no-cache), so that a
rebuilt page is the page seen, and an unchanged one costs a short "not modified" answer.

    python3 web/serve.py [--port N] [--quiet] DIR

The first line on stdout is the address ("serving DIR at http://127.0.0.1:PORT/"); with --port 0
the system picks a free port, which is how the browser tests start it.
"""

import argparse
import email.utils
import functools
import gzip
import http
import http.server
import os
import sys
import threading
import urllib.parse

# What gains from compression: text, the WebAssembly and the packed data (the levels are JSON).
COMPRESSED = {".html", ".js", ".wasm", ".data", ".json", ".txt", ".css", ".svg"}


def takes_gzip(header):
    """Whether an Accept-Encoding header admits gzip (a q of 0 refuses it)."""
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        quality = params.strip()
        if quality.startswith("q="):
            try:
                return float(quality[2:]) > 0
            except ValueError:
                return False
        return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
    }
    # HTTP/1.1: a browser takes an ETag from nothing older.
    protocol_version = "HTTP/1.1"
    quiet = False
    # (path, etag) -> gzip bytes; a file is compressed once for each version of it.
    compressed = {}
    compressed_lock = threading.Lock()

    def do_GET(self):
        self.send_file(with_body=True)

    def do_HEAD(self):
        self.send_file(with_body=False)

    def send_file(self, with_body):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith("/"):
                # The standard handler's redirect to the directory's own address.
                return super().do_GET() if with_body else super().do_HEAD()
            path = os.path.join(path, "index.html")
        try:
            status = os.stat(path)
        except OSError:
            return self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
        if not os.path.isfile(path):
            return self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")

        extension = os.path.splitext(path)[1].lower()
        use_gzip = extension in COMPRESSED and takes_gzip(self.headers.get("Accept-Encoding"))
        version = f"{status.st_size:x}-{status.st_mtime_ns:x}"
        etag = f'"{version}-gzip"' if use_gzip else f'"{version}"'

        if self.not_modified(etag, status):
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_common_headers(etag, status)
            self.end_headers()
            return

        try:
            with open(path, "rb") as file:
                body = file.read()
        except OSError:
            return self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
        if use_gzip:
            body = self.gzipped(path, etag, body)
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(body)))
        if use_gzip:
            self.send_header("Content-Encoding", "gzip")
        self.send_common_headers(etag, status)
        self.end_headers()
        if with_body:
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                # The page went away meanwhile (a reload while it loaded): nothing to tell.
                self.close_connection = True

    def not_modified(self, etag, status):
        """Whether the browser's copy is this version, by its ETag or else by its date."""
        asked = self.headers.get("If-None-Match")
        if asked is not None:
            return asked.strip() == "*" or etag in [tag.strip() for tag in asked.split(",")]
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            date = email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError):
            return False
        return int(status.st_mtime) <= date

    def send_common_headers(self, etag, status):
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(status.st_mtime, usegmt=True))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")

    @classmethod
    def gzipped(cls, path, etag, body):
        with cls.compressed_lock:
            found = cls.compressed.get(path)
            if found is not None and found[0] == etag:
                return found[1]
        packed = gzip.compress(body, compresslevel=9, mtime=0)
        with cls.compressed_lock:
            cls.compressed[path] = (etag, packed)
        return packed

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true", help="do not log each request")
    parser.add_argument("dir")
    options = parser.parse_args()
    Handler.quiet = options.quiet
    handler = functools.partial(Handler, directory=options.dir)
    with http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler) as server:
        host, port = server.server_address[:2]
        print(f"serving {options.dir} at http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
