#!/usr/bin/env python3
"""Serves the browser version's site folder on this machine only (127.0.0.1), the way a web host
would: the right content types (application/wasm for streaming compilation), the gzip copies
that tools/make_site.py wrote for browsers that accept gzip, and no caching by the browser
itself (the game's service worker keeps the files for offline play).

    python3 tools/serve_site.py build-web/site [--port 8080]
"""
import argparse
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):  # quiet: the game's own log is what matters
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "Not found")
            return None
        ext = os.path.splitext(path)[1]
        body = path
        gzipped = "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path + ".gz")
        if gzipped:
            body = path + ".gz"
        try:
            f = open(body, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=8080)
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"serve_site: {args.site} has no index.html (build it: scripts/web.sh --build-only)", file=sys.stderr)
        return 1
    os.chdir(args.site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"Gallery Havoc is served on http://127.0.0.1:{server.server_port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
