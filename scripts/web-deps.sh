#!/usr/bin/env bash
# Builds the libraries of the web version (SDL2, Bullet, Recast/Detour/DetourCrowd, SQLite and a
# trimmed libcrypto) with the emscripten toolchain from Debian's source packages, once, into a
# cache outside the clone:
#
#   ${XDG_CACHE_HOME:-~/.cache}/gallery-havoc/web-deps/<package>-<version>/{include,lib}
#
# A folder that is complete (its stamp names this recipe) is reused as it is; nothing is fetched
# then. Otherwise the sources come through a private apt configuration with deb-src lines (the
# system's apt setup is not touched) from the Debian mirror the system uses, and only the library
# targets are compiled. Prints the cache root on stdout when done.
#
#   scripts/web-deps.sh [--jobs N]
set -euo pipefail

jobs="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "web-deps: unknown option $1" >&2; exit 2 ;;
  esac
done

cache="${XDG_CACHE_HOME:-$HOME/.cache}/gallery-havoc/web-deps"
# A library's recipe number: bump it when the way that library is built changes.
declare -A recipe=([sdl2]=2 [bullet]=1 [recastnavigation]=1 [sqlite3]=1 [openssl]=1)
mkdir -p "$cache"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export EM_CACHE="${EM_CACHE:-}"
[ -z "$EM_CACHE" ] && unset EM_CACHE
emver="$(emcc --version 2>/dev/null | head -1 | sed -n 's/.*) \([0-9][0-9.]*\).*/\1/p')"
[ -n "$emver" ] || { echo "web-deps: emcc is not installed (scripts/deps.sh --web installs it)" >&2; exit 1; }
stamp_of() { echo "recipe ${recipe[$1]}, emcc $emver"; }

log() { echo "web-deps: $*" >&2; }

# --- sources through a private apt configuration --------------------------------------------
apt_dir="$cache/apt"
apt_ready=0
apt_setup() {
  [ "$apt_ready" = 1 ] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/prefs.d"
  # The mirror the system's own apt uses (deb822 or one-line form), else Debian's.
  local mirror
  mirror="$(sed -n 's/^URIs: *\([^ ]*debian\/\?\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1 || true)"
  [ -z "$mirror" ] && mirror="$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1 || true)"
  [ -z "$mirror" ] && mirror="http://deb.debian.org/debian"
  cat >"$apt_dir/sources.list.d/web-deps.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm trixie forky sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::Etc::PreferencesParts "$apt_dir/prefs.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir";
Dir::Cache::archives "$apt_dir/archives";
Dir::State::status "/var/lib/dpkg/status";
APT::Sandbox::User "$(id -un)";
EOF
  log "updating the private source lists ($mirror)"
  APT_CONFIG="$apt_dir/apt.conf" apt-get update -q -o Debug::NoLocking=1 >&2
  apt_ready=1
}

# Fetches source package $1 and unpacks its upstream tarball in the work folder; sets `src` (the
# unpacked folder) and `version` (the upstream version). $2 is a suite ("bookworm": the version
# the native build links) or "newest": the newest version any suite still serves (bookworm's
# recastnavigation tarball is gone from the pool). Only the upstream tarball is used (some .dsc
# files are gone while their .orig tarball is still served), so no Debian patches are applied.
fetch_source() {
  local pkg="$1" suite="$2" dl="$work/download" orig="" want
  mkdir -p "$dl" "$work/src"
  local wants=("$pkg/$suite")
  if [ "$suite" = newest ]; then
    mapfile -t wants < <(APT_CONFIG="$apt_dir/apt.conf" apt-cache showsrc "$pkg" 2>/dev/null |
      sed -n 's/^Version: //p' | sort -uVr | sed "s/^/$pkg=/")
  fi
  for want in "${wants[@]}"; do
    (cd "$dl" && APT_CONFIG="$apt_dir/apt.conf" apt-get source -q --download-only -o Debug::NoLocking=1 \
       "$want" >&2 2>"$dl/apt.err") || true
    orig="$(ls "$dl"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)"
    [ -n "$orig" ] && break
  done
  [ -n "$orig" ] || { cat "$dl/apt.err" >&2 2>/dev/null; log "could not fetch the source of $pkg ($suite)"; exit 1; }
  version="$(basename "$orig")"
  version="${version#*_}"
  version="${version%%.orig.tar.*}"
  version="${version%%+*}"
  tar -xf "$orig" -C "$work/src"
  src="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -1)"
}

# A complete cached build of $1 (any version), else nothing.
cached() {
  local d
  for d in "$cache/$1"-*; do
    [ -f "$d/.stamp" ] && [ "$(cat "$d/.stamp")" = "$(stamp_of "$1")" ] && { echo "$d"; return; }
  done
  true
}

# Compiles the given sources (relative to $src) in parallel into objects under $obj.
compile_all() {
  local compiler="$1" src="$2" obj="$3"; shift 3
  local flags=("$@")
  mkdir -p "$obj"
  # shellcheck disable=SC2016
  printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c '
    set -e; f="$1"; shift; c="$1"; shift; s="$1"; shift; o="$1"; shift
    out="$o/$(echo "$f" | tr / _).o"
    "$c" -c "$s/$f" -o "$out" "$@"' _ {} "$compiler" "$src" "$obj" "${flags[@]}"
}

begin() {  # begin NAME PACKAGE SUITE -> fetches; sets name, work, src, version, out
  name="$1"
  cd "$cache"
  work="$cache/.work-$1"
  rm -rf "$work"
  mkdir -p "$work"
  fetch_source "$2" "$3"
  out="$cache/$1-$version"
  rm -rf "$out"
  mkdir -p "$out/include" "$out/lib"
  log "building $1 $version"
}
finish() {
  echo "$(stamp_of "$name")" >"$out/.stamp"
  cd "$cache"
  rm -rf "$work"
}

common_flags=(-O2 -w)

build_sdl2() {
  begin sdl2 libsdl2 bookworm
  # SDL's own SDL_config.h picks SDL_config_emscripten.h: no configure step is needed.
  cd "$src/src"
  mapfile -t files < <(ls -1 ./*.c atomic/*.c audio/*.c audio/emscripten/*.c audio/dummy/*.c audio/disk/*.c cpuinfo/*.c \
    dynapi/*.c events/*.c file/*.c filesystem/emscripten/*.c haptic/*.c haptic/dummy/*.c joystick/*.c \
    joystick/emscripten/*.c joystick/virtual/*.c loadso/dlopen/*.c locale/*.c locale/emscripten/*.c misc/*.c \
    misc/emscripten/*.c power/*.c power/emscripten/*.c render/*.c render/software/*.c render/opengles2/*.c \
    sensor/*.c sensor/dummy/*.c stdlib/*.c thread/*.c thread/generic/*.c timer/*.c timer/unix/*.c video/*.c \
    video/emscripten/*.c video/dummy/*.c video/yuv2rgb/*.c 2>/dev/null | sed 's|^\./||')
  compile_all emcc "$src/src" "$work/obj" "${common_flags[@]}" -I"$src/include"
  emar rcs "$out/lib/libSDL2.a" "$work"/obj/*.o
  mkdir -p "$out/include/SDL2"
  cp "$src"/include/*.h "$out/include/SDL2/"
  finish
}

build_bullet() {
  begin bullet bullet bookworm
  cd "$src/src"
  mapfile -t files < <(find LinearMath BulletCollision BulletDynamics -name '*.cpp' ! -name '*All.cpp' | sort)
  compile_all em++ "$src/src" "$work/obj" "${common_flags[@]}" -I"$src/src"
  emar rcs "$out/lib/libBullet.a" "$work"/obj/*.o
  mkdir -p "$out/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$out/include/bullet/" \;)
  finish
}

build_recast() {
  begin recastnavigation recastnavigation newest
  cd "$src"
  mapfile -t files < <(ls -1 Recast/Source/*.cpp Detour/Source/*.cpp DetourCrowd/Source/*.cpp)
  compile_all em++ "$src" "$work/obj" "${common_flags[@]}" -IRecast/Include -IDetour/Include -IDetourCrowd/Include
  emar rcs "$out/lib/libRecastNavigation.a" "$work"/obj/*.o
  mkdir -p "$out/include/recastnavigation"
  cp Recast/Include/*.h Detour/Include/*.h DetourCrowd/Include/*.h "$out/include/recastnavigation/"
  finish
}

build_sqlite() {
  begin sqlite3 sqlite3 bookworm
  # The amalgamation is generated by the native build's own tools; then one emcc call.
  mkdir -p "$work/native"
  (cd "$work/native" && "$src/configure" --disable-tcl -q >/dev/null && make -s -j"$jobs" sqlite3.c >&2)
  emcc -c "$work/native/sqlite3.c" -o "$work/sqlite3.o" "${common_flags[@]}" -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK
  emar rcs "$out/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/native/sqlite3.h" "$out/include/"
  finish
}

build_openssl() {
  begin openssl openssl bookworm
  cd "$src"
  # libcrypto with what the game uses (AES, SHA-256, HMAC, PBKDF2, the DRBG) and little else.
  local off=(no-asm no-threads no-shared no-dso no-engine no-sock no-ui-console no-tests no-secure-memory
    no-afalgeng no-stdio no-autoload-config no-deprecated no-legacy no-module no-err no-filenames
    no-apps no-docs no-cms no-ct no-ocsp no-ts no-srp no-comp no-rfc3779 no-psk no-ssl no-tls no-dtls
    no-dh no-dsa no-ec no-ec2m no-sm2 no-sm3 no-sm4 no-gost no-siphash no-scrypt no-whirlpool no-rmd160
    no-mdc2 no-md4 no-des no-rc2 no-rc4 no-rc5 no-idea no-seed no-bf no-cast no-camellia no-aria
    no-chacha no-poly1305 no-blake2 no-ocb no-siv no-cmac no-multiblock no-ktls no-padlockeng
    no-uplink no-quic no-http no-srtp no-nextprotoneg no-ssl-trace no-cmp no-async no-dgram no-ecdh
    no-ecdsa no-md2 no-weak-ssl-ciphers)
  # Options this release does not know are dropped rather than failing the build.
  local known=() o disablable
  disablable="$(awk '/^my @disablables = \(/{f=1;next} f&&/\);/{exit} f' Configure)"
  for o in "${off[@]}"; do grep -q "\"${o#no-}\"" <<<"$disablable" && known+=("$o"); done
  CC=emcc AR=emar RANLIB=emranlib perl Configure linux-generic32 "${known[@]}" -O2 -w >&2
  make -s -j"$jobs" build_generated >&2
  make -s -j"$jobs" libcrypto.a >&2
  cp libcrypto.a "$out/lib/"
  mkdir -p "$out/include/openssl"
  cp include/openssl/*.h "$out/include/openssl/"
  finish
}

for lib in sdl2 bullet recastnavigation sqlite3 openssl; do
  [ -n "$(cached "$lib")" ] && continue
  apt_setup
  case "$lib" in
    sdl2) build_sdl2 ;;
    bullet) build_bullet ;;
    recastnavigation) build_recast ;;
    sqlite3) build_sqlite ;;
    openssl) build_openssl ;;
  esac
done
echo "$cache"
