#!/usr/bin/env bash
# Pictures for review by eye: every screen (main page, HUD at level 1 and at level 1234 with 999K,
# game over, the result screen with 0 to 3 stars, the pause overlay) at two window shapes, and
# the start of every level. Writes DIR/<screen>-<shape>.png and DIR/level-<NN>-<shape>.png.
#
#   scripts/shots.sh DIR                     # builds the game first when build/havoc is missing
#   SHOTS_SIZES="720x1280 1280x720" scripts/shots.sh DIR
#
# Runs on the display in DISPLAY, else under xvfb-run. Exit 1 if any picture could not be taken.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
  echo "usage: scripts/shots.sh DIR" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
havoc=${HAVOC:-build/havoc}
if [ ! -x "$havoc" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build build -j"$(nproc)" --target havoc > /dev/null
fi
sizes=${SHOTS_SIZES:-"540x960 1080x2340"}
screens="main hud hud-late gameover complete-0 complete-1 complete-2 complete-3 pause"
levels=$(python3 -c 'import json, sys
objs = json.load(open(sys.argv[1]))["objects"]
print(sum(len(o.get("children", [])) for o in objs if o.get("name") == "Levels"))' content/scenes/game.json)

# One scratch data dir for every picture: the player's save is never touched.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 2600x2600x24" "$@"; fi
}
failed=0
shoot() {  # name size args...
  local name=$1 size=$2
  shift 2
  if run "$havoc" --content content --data-dir "$data" --size "$size" --screenshot "$out/$name-$size.png" "$@" \
       > "$data/last.log" 2>&1; then
    echo "wrote $out/$name-$size.png"
  elif grep -q "the content has no" "$data/last.log"; then
    echo "skipped $name at $size: $(grep -o 'the content has no.*' "$data/last.log" | head -n 1)"
  else
    echo "could not take $name at $size:" >&2
    tail -n 3 "$data/last.log" >&2
    failed=1
  fi
}
for size in $sizes; do
  for screen in $screens; do shoot "$screen" "$size" --screen "$screen"; done
done
first=${sizes%% *}
for ((i = 0; i < levels; i++)); do shoot "$(printf 'level-%02d' $((i + 1)))" "$first" --level-index "$i" --level-number $((i + 1)) --screen hud; done
exit $failed
