#!/usr/bin/env python3
"""Serves the browser build on localhost, with the WebAssembly MIME type that streaming
compilation needs and no caching, so that a rebuilt page is the page seen.

    python3 web/serve.py [--port N] [--quiet] DIR

The first line on stdout is the address ("serving DIR at http://127.0.0.1:PORT/"); with --port 0
the system picks a free port, which is how the browser tests start it.
"""

import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
    }
    quiet = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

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
