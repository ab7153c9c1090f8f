#!/usr/bin/env python3
"""Runs clang-tidy (the checks in .clang-tidy) over our code: every translation unit of src/, tests/
and bench/ in a build's compile_commands.json, in parallel. Exits non-zero on any finding.

A file that came out clean is remembered in a cache keyed by the hash of everything its result
depends on (the file, the project headers it includes according to the build's dependency file,
its compile command, .clang-tidy and the clang-tidy version), so an unchanged tree costs little.

    scripts/tidy.py [--build build] [--jobs N] [--cache DIR] [--dry-run] [FILE...]
    (FILE: only those units; --dry-run: list the units that would be checked)
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
OURS = tuple(os.path.join(ROOT, d) + os.sep for d in ("src", "tests", "bench"))
TIDY = "clang-tidy-14"


def strip_gcc_only(command):
    """The build's precompiled header is GCC's and unreadable by clang: tidy parses the headers."""
    args = shlex.split(command)
    out, i = [], 0
    while i < len(args):
        if args[i] == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if args[i] != "-Winvalid-pch":
            out.append(args[i])
        i += 1
    return out


def depfile_headers(entry):
    """Project headers the unit includes, from the compiler's dependency file next to its object."""
    args = entry["arguments"]
    obj = args[args.index("-o") + 1] if "-o" in args else None
    if not obj:
        return None
    dep = os.path.join(entry["directory"], obj + ".d")
    try:
        text = open(dep, encoding="utf-8", errors="replace").read()
    except OSError:
        return None
    text = text.replace("\\\n", " ")
    paths = text.split(":", 1)[1].split() if ":" in text else []
    return sorted({os.path.realpath(os.path.join(entry["directory"], p)) for p in paths
                   if os.path.realpath(os.path.join(entry["directory"], p)).startswith(OURS)})


def all_headers():
    found = []
    for base in OURS:
        for dirpath, _, files in os.walk(base):
            found += [os.path.join(dirpath, f) for f in files if f.endswith((".h", ".hpp", ".inl"))]
    return sorted(found)


def file_hash(path, cache):
    if path not in cache:
        h = hashlib.sha256()
        try:
            with open(path, "rb") as f:
                h.update(f.read())
        except OSError:
            h.update(b"missing")
        cache[path] = h.hexdigest()
    return cache[path]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--cache", default=os.environ.get(
        "HAVOC_TIDY_CACHE", os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                                         "gallery-havoc", "tidy")))
    ap.add_argument("--dry-run", action="store_true", help="only say which files would be checked")
    ap.add_argument("files", nargs="*")
    opts = ap.parse_args()
    only = {os.path.realpath(f) for f in opts.files}

    db_path = os.path.join(opts.build, "compile_commands.json")
    try:
        db = json.load(open(db_path))
    except OSError as e:
        sys.exit(f"tidy: cannot read {db_path} ({e.strerror}); configure the build first")

    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=True).stdout
    config = open(os.path.join(ROOT, ".clang-tidy"), "rb").read()
    entries = []
    for e in db:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not path.startswith(OURS) or (only and path not in only):
            continue
        args = strip_gcc_only(e["command"] if "command" in e else shlex.join(e["arguments"]))
        entries.append({"directory": e["directory"], "file": path, "arguments": args})

    hashes = {}
    fallback = None
    work = []
    for e in entries:
        headers = depfile_headers(e)
        if headers is None:
            fallback = fallback or all_headers()
            headers = fallback
        h = hashlib.sha256()
        for part in (version.encode(), config, "\0".join(e["arguments"]).encode(),
                     file_hash(e["file"], hashes).encode()):
            h.update(part)
            h.update(b"\0")
        for p in headers:
            h.update(p.encode() + b"=" + file_hash(p, hashes).encode() + b"\0")
        e["key"] = h.hexdigest()
        if not os.path.exists(os.path.join(opts.cache, e["key"])):
            work.append(e)

    os.makedirs(opts.cache, exist_ok=True)
    start = time.monotonic()
    print(f"tidy: {len(entries) - len(work)} of {len(entries)} files unchanged since a clean run, "
          f"checking {len(work)} with {opts.jobs} jobs", flush=True)
    if opts.dry_run:
        print("\n".join(os.path.relpath(e["file"], ROOT) for e in work))
        return 0
    if not work:
        return 0

    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "compile_commands.json"), "w") as f:
            json.dump([{k: e[k] for k in ("directory", "file", "arguments")} for e in entries], f)

        def run(e):
            r = subprocess.run([TIDY, "-p", tmp, "--quiet", e["file"]], capture_output=True, text=True)
            lines = [l for l in (r.stdout + r.stderr).splitlines()
                     if not re.match(r"^\d+ warnings? (and \d+ errors? )?generated\.$", l)
                     and not l.startswith("Suppressed ") and not l.startswith("Use -header-filter")
                     and not l.startswith("Error while processing")]
            findings = any(re.search(r": (warning|error): ", l) for l in lines)
            return e, r.returncode, findings, lines

        failed = []
        seen = set()
        with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            for e, rc, findings, lines in pool.map(run, work):
                if rc == 0 and not findings:
                    open(os.path.join(opts.cache, e["key"]), "w").close()
                    continue
                failed.append(os.path.relpath(e["file"], ROOT))
                # A header's findings show up once per unit that includes it: print each once.
                block, out = [], []
                for l in lines + [""]:
                    if re.match(r"^/.*:\d+:\d+: (warning|error|note): ", l) or l == "":
                        if block and "\n".join(block) not in seen:
                            seen.add("\n".join(block))
                            out += block
                        block = [l] if l else []
                    else:
                        block.append(l)
                if out:
                    print("\n".join(out), flush=True)
    print(f"tidy: {len(work)} files checked in {time.monotonic() - start:.0f} s", flush=True)
    if failed:
        print(f"tidy: findings in {len(failed)} files: {' '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
