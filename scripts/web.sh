#!/usr/bin/env bash
# Builds the browser version of the game and serves it on http://127.0.0.1:8080.
#   scripts/web.sh               build, then serve until Ctrl+C (HAVOC_WEB_PORT picks another port)
#   scripts/web.sh --build-only  build into build-web/site/ (index.html and what it loads)
# Installs what is missing first (emscripten, chromium: scripts/deps.sh --web); the libraries
# are built once from Debian's source packages into a cache outside the clone (scripts/web-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac
./scripts/deps.sh --web
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs="$(nproc)"
deps="$(./scripts/web-deps.sh --jobs "$jobs")"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DHAVOC_WEB_DEPS="$deps" \
  -DHAVOC_NATIVE_DIR="$PWD/build" "${launcher[@]}" >/dev/null
cmake --build build-web -j"$jobs"
echo "Built the browser version into build-web/site/"
[ "$build_only" = 1 ] && exit 0
exec python3 tools/serve_site.py build-web/site --port "${HAVOC_WEB_PORT:-8080}"
