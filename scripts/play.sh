#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target havoc
exec ./build/havoc "$@"
