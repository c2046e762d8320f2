#!/usr/bin/env python3
"""Serves the browser build (build/web) to a browser: the page's own files only, never a folder
listing or anything else of the build folder.

  tools/webserve.py [--dir build/web] [--host 127.0.0.1] [--port 0]

Port 0 picks a free port; the address is printed as one line `serving http://HOST:PORT/`.
"""
import argparse
import http.server
import os
import socketserver
import sys
from pathlib import Path

# What the page is made of, by extension; anything else is not served.
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
}
FOLDERS = ("", "icons")  # where the page's files lie, relative to the served folder


class PageHandler(http.server.BaseHTTPRequestHandler):
    root = Path(".")
    server_version = "gym-web"
    sys_version = ""

    def log_message(self, fmt, *args):  # quiet unless asked
        if os.environ.get("GYM_SERVE_LOG"):
            sys.stderr.write("webserve: " + (fmt % args) + "\n")

    def resolve(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        parts = [p for p in path.split("/") if p]
        if not parts or any(p in (".", "..") or "\\" in p for p in parts):
            return None
        folder, name = "/".join(parts[:-1]), parts[-1]
        if folder not in FOLDERS or Path(name).suffix not in TYPES:
            return None
        file = self.root / folder / name
        return file if file.is_file() else None

    def send_file(self, with_body):
        file = self.resolve()
        if file is None:
            self.send_error(404, "Not found")
            return
        data = file.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", TYPES[file.suffix])
        self.send_header("Content-Length", str(len(data)))
        # Always asked again (cheaply): a new build reaches the page and its service worker.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if with_body:
            self.wfile.write(data)

    def do_GET(self):
        self.send_file(True)

    def do_HEAD(self):
        self.send_file(False)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dir", default=str(Path(__file__).resolve().parent.parent / "build" / "web"))
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    root = Path(args.dir)
    if not (root / "index.html").is_file():
        sys.exit(f"webserve: {root}/index.html is missing: build the web preset first (./run --web)")
    PageHandler.root = root
    try:
        server = Server((args.host, args.port), PageHandler)
    except OSError as e:
        sys.exit(f"webserve: cannot serve on {args.host}:{args.port}: {e.strerror}")
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"serving http://{shown}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
