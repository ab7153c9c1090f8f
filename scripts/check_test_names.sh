#!/usr/bin/env bash
# Fails when a test case is not named by what it tests: a name holding its parameter's raw bytes
# ("16-byte object <9A-99 ...>", which carries pointers and changes from run to run) or a
# parameterised case named only by its position ("Suite.Test/3"). Every parameterised suite gives
# its cases names with a name generator.
#   scripts/check_test_names.sh [build-dir]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
names="$(ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: //p')"
if [ -z "$names" ]; then
  echo "test names: ctest lists no tests in $dir"
  exit 1
fi
bytes="$(grep -F "byte object" <<<"$names" || true)"
positions="$(grep -E '/[0-9]+$' <<<"$names" || true)"
if [ -n "$bytes$positions" ]; then
  [ -n "$bytes" ] && printf 'Test names made of raw parameter bytes:\n%s\n' "$bytes"
  [ -n "$positions" ] && printf 'Parameterised cases named only by their position:\n%s\n' "$positions"
  echo "Give the suite a name generator (the last argument of INSTANTIATE_TEST_SUITE_P; tests/support/case_name.h helps)."
  exit 1
fi
echo "test names: every case is named by what it tests"
