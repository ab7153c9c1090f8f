#!/usr/bin/env bash
# Applies .clang-format to our C++ files (src/, tests/, bench/).
#   scripts/format.sh            every file; also empties scripts/format-pending.txt
#   scripts/format.sh FILE...    just those files
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cpp_files.sh
if [ $# -gt 0 ]; then
  clang-format-14 -i "$@"
  exit 0
fi
our_cpp_files | xargs -r -P"$(nproc)" -n 16 clang-format-14 -i
head -1 scripts/format-pending.txt > scripts/format-pending.txt.new && mv scripts/format-pending.txt.new scripts/format-pending.txt
echo "formatted $(our_cpp_files | wc -l) files; scripts/format-pending.txt is empty"
