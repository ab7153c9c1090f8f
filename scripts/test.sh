#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh             Release build in build/ with the tree's checks (content, format,
#                               test names, clang-tidy) and its tests, then the browser version in
#                               build-web/ and its browser tests (ctest label "web")
#   scripts/test.sh --native    only the Release build, its checks and its tests
#   scripts/test.sh --web       only the browser version and its tests (compared with build/havoc)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/,
#                               with clang, so that the same tree holds the fuzz harnesses
#                               (scripts/fuzz.sh runs them)
# HAVOC_WERROR=ON (as .ci/run sets it) turns compiler warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"
case "$mode" in
  all|--native|--web|--sanitize) ;;
  *) echo "usage: scripts/test.sh [--native|--web|--sanitize]" >&2; exit 2 ;;
esac
./scripts/deps.sh
jobs="$(nproc)"
werror="-DHAVOC_WERROR=${HAVOC_WERROR:-OFF}"
if [ "$mode" = "--sanitize" ]; then
  dir=build-asan
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAVOC_SANITIZE=ON -DHAVOC_FUZZ=ON \
    -DHAVOC_BUILD_BENCH=OFF "$werror"
  # Leak checks stay on; only third-party leaks are suppressed (scripts/lsan.supp names them).
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The Release run tries every write and sync call of the fault-injection campaigns; under the
  # sanitizers (several times slower) a spread of 16 per fault and campaign keeps CI short.
  export HAVOC_FAULT_POINTS="${HAVOC_FAULT_POINTS:-16}"
  cmake --build "$dir" -j"$jobs"
  ./scripts/check_test_names.sh "$dir"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  exit 0
fi
if [ "$mode" != "--web" ]; then
  # Content matches its generator; sources match .clang-format.
  python3 tools/make_content.py --check
  ./scripts/check_format.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$werror"
  cmake --build build -j"$jobs"
  ./scripts/check_test_names.sh build
  ./scripts/tidy.py --build build --jobs "$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs"
fi
if [ "$mode" != "--native" ]; then
  # The browser tests compare the bot's runs with the native game's headless runs.
  [ -x build/havoc ] || { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j"$jobs" --target havoc; }
  ./scripts/web.sh --build-only
  ctest --test-dir build-web -L web --output-on-failure -j"$jobs"
fi
