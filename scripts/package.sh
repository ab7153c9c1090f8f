#!/usr/bin/env bash
# Builds the Debian package build-deb/gallery-havoc_<version>_<arch>.deb, laid out as Debian lays
# out games (/usr/games/havoc, the content in /usr/share/games/gallery-havoc), and checks it with
# lintian when lintian is installed. Install it with: sudo apt install ./build-deb/gallery-havoc_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
dir=build-deb
# Debian's hardening flags (fortified calls, stack protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# No debug information: the package's executable is stripped anyway.
CFLAGS="${CFLAGS//-g /}" CXXFLAGS="${CXXFLAGS//-g /}"
export CFLAGS CXXFLAGS LDFLAGS
rm -f "$dir/CMakeCache.txt"  # the flags are read when the build dir is first configured
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DHAVOC_GAMES_LAYOUT=ON \
      -DHAVOC_BUILD_TESTS=OFF -DHAVOC_BUILD_BENCH=OFF
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
rm -f "$dir"/gallery-havoc_*.deb
(cd "$dir" && cpack -G DEB)
deb="$(ls "$dir"/gallery-havoc_*.deb)"
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$deb"
fi
echo "$deb"
