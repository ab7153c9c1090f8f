#!/usr/bin/env python3
"""Completes the browser version's site folder after the game is linked into it (havoc.js,
havoc.wasm, havoc.data): copies the page (index.html, page.js, the manifest), draws the icons
(tools/make_icons.py), writes the service worker with its file list and a cache name made from
the files' contents, and stores a gzip copy beside every file that compresses, which the site
server (tools/serve_site.py) sends to browsers that accept gzip.

    python3 tools/make_site.py --page src/app/web --site build-web/site
"""
import argparse
import gzip
import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_icons  # noqa: E402

GAME_FILES = ("havoc.js", "havoc.wasm", "havoc.data")
PAGE_FILES = ("index.html", "page.js", "manifest.webmanifest")
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def icons(site):
    """Draws the icons unless the ones there were drawn by this version of the drawing tool."""
    with open(os.path.join(HERE, "make_icons.py"), "rb") as f:
        tool = hashlib.sha256(f.read()).hexdigest()
    stamp = os.path.join(site, ".icons-stamp")
    names = [name for name, _, _ in make_icons.ICONS]
    if os.path.exists(stamp) and open(stamp).read() == tool and all(os.path.exists(os.path.join(site, n)) for n in names):
        return names
    for name, size, maskable in make_icons.ICONS:
        write_if_changed(os.path.join(site, name), make_icons.png(size, make_icons.draw(size, maskable)))
    with open(stamp, "w") as f:
        f.write(tool)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", required=True, help="folder with index.html, page.js, sw.js, the manifest")
    ap.add_argument("--site", required=True, help="the site folder the game was linked into")
    args = ap.parse_args()
    site = args.site
    for name in GAME_FILES:
        if not os.path.exists(os.path.join(site, name)):
            print(f"make_site: {os.path.join(site, name)} is missing: link the game first", file=sys.stderr)
            return 1
    for name in PAGE_FILES:
        with open(os.path.join(args.page, name), "rb") as f:
            write_if_changed(os.path.join(site, name), f.read())
    files = list(PAGE_FILES) + list(GAME_FILES) + icons(site)

    digest = hashlib.sha256()
    for name in sorted(files):
        with open(os.path.join(site, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(args.page, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(["./"] + sorted(files)))
    write_if_changed(os.path.join(site, "sw.js"), worker.encode())

    for name in files + ["sw.js"]:
        if not name.endswith(COMPRESSED):
            continue
        path = os.path.join(site, name)
        gz = path + ".gz"
        if os.path.exists(gz) and os.path.getmtime(gz) >= os.path.getmtime(path):
            continue
        with open(path, "rb") as f:
            data = gzip.compress(f.read(), compresslevel=9, mtime=0)
        write_if_changed(gz, data)
        os.utime(gz, None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
