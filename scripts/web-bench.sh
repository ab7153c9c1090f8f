#!/usr/bin/env bash
# The browser version's figures (bench/web_bench.js: transfer size, first drawn frame, work per
# frame on the heaviest level, level switch), with the native Release build's level switch
# beside them (the windowed game under Xvfb). Builds what is missing first.
#   scripts/web-bench.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${2:-5}"
[ "${1:-}" = "--runs" ] || runs=5
./scripts/web.sh --build-only >/dev/null
jobs="$(nproc)"
[ -x build/havoc ] || { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j"$jobs" --target havoc; }
client="$PWD/build-web/web-test-client"
tests/web/install_client.sh "$client"
scratch="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT

# The heaviest level, as the native frame benchmark picks it.
heaviest="$(xvfb-run -a -s "-screen 0 1280x1024x24" build/havoc --bench-frames 1 2>/dev/null |
            sed -n 's/.* of level root \([0-9]*\).*/\1/p')"
echo "heaviest level: root ${heaviest:-?}"

for mode in win lose; do
  xvfb-run -a -s "-screen 0 1280x1024x24" build/havoc --autoplay "$mode" --attempts 2 --seed 5 \
    --data-dir "$scratch/native-$mode" --size 540x960 2>&1 |
    sed -n "s/.*Level switch: the next level's first frame drawn in \([0-9.]*\) ms.*/\1/p" |
    tr '\n' ' ' | sed "s/^/native Release, $( [ $mode = win ] && echo Continue || echo Retry ) to the next level's first drawn frame: /; s/ \$/ ms\n/"
done

python3 tools/serve_site.py build-web/site --port 0 >"$scratch/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q "http://" "$scratch/server.log" && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*/' "$scratch/server.log")"
NODE_PATH="$client/node_modules" node bench/web_bench.js "$url" --runs "$runs" --level "${heaviest:-0}"
