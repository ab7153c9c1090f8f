#!/usr/bin/env bash
# Installs the Debian packages the game needs that are not installed yet (through sudo when not root).
#   scripts/deps.sh         what the desktop game and its tests need
#   scripts/deps.sh --web   that and what the browser version and its tests need (emscripten, the
#                           tools that build its libraries from source, Chromium, npm)
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libepoxy-dev libbullet-dev librecast-dev
          libopenal-dev libsqlite3-dev libssl-dev openssl nlohmann-json3-dev libstb-dev libgtest-dev
          libgmock-dev libbenchmark-dev lld fonts-dejavu-core xvfb xauth xdotool libgl1-mesa-dri
          desktop-file-utils appstream lintian x11-utils strace python3 python3-pil clang-format-14
          clang-tidy-14 clang libclang-rt-14-dev llvm)
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten chromium python3 perl tcl xz-utils ca-certificates)
  # npm comes with some Node.js builds; Debian's own package where it does not.
  command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
