#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh             Release build in build/, with the tree's checks (content, format,
#                               test names, clang-tidy)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/,
#                               with clang, so that the same tree holds the fuzz harnesses
#                               (scripts/fuzz.sh runs them)
# HAVOC_WERROR=ON (as .ci/run sets it) turns compiler warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs="$(nproc)"
werror="-DHAVOC_WERROR=${HAVOC_WERROR:-OFF}"
if [ "${1:-}" = "--sanitize" ]; then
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
else
  dir=build
  # Content matches its generator; sources match .clang-format.
  python3 tools/make_content.py --check
  ./scripts/check_format.sh
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$werror"
  cmake --build "$dir" -j"$jobs"
  ./scripts/check_test_names.sh "$dir"
  ./scripts/tidy.py --build "$dir" --jobs "$jobs"
fi
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
