#!/usr/bin/env bash
# Fails when one of our C++ files differs from what .clang-format makes of it. Files listed in
# scripts/format-pending.txt wait for the one-time reformat of the tree (scripts/format.sh, which
# also empties the list) and are skipped until then; every other file, new ones included, is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cpp_files.sh
pending=scripts/format-pending.txt
files="$(our_cpp_files | grep -vxF -f <(grep -v '^#' "$pending" 2>/dev/null; echo /dev/null) || true)"
bad="$(xargs -r -P"$(nproc)" -n 16 sh -c 'for f; do clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh <<<"$files" | sort)"
if [ -n "$bad" ]; then
  echo "Not formatted (run scripts/format.sh FILE..., or scripts/format.sh for the whole tree):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
echo "format: $(wc -l <<<"$files") files match .clang-format"
