#!/usr/bin/env bash
# Pictures of every level: at its start and in the middle of the chase (the bot playing to win),
# as PNGs in one folder, plus a contact sheet of them all when python3-pil is there.
#
#   scripts/level_shots.sh [OUT_DIR] [SIZE]      # default shots/levels, 540x960
#
# Needs a built game (build/havoc) and xvfb-run; every run uses its own scratch data dir, so the
# player's save is untouched. The middle of the chase is taken at 70 % of the time the bot needs
# to win the level headless (its first act raises the alarm well before then).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots/levels}
size=${2:-540x960}
havoc=build/havoc
[[ -x $havoc ]] || { echo "level_shots: build the game first ($havoc is missing)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "level_shots: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

levels=$("$havoc" validate | sed -n 's/^Content OK: \([0-9]*\) levels.*/\1/p')
[[ -n $levels ]] || { echo "level_shots: the content does not validate; run build/havoc validate" >&2; exit 1; }
width=${size%x*}
height=${size#*x}
screen="-screen 0 $((width + 64))x$((height + 64))x24"

for ((i = 0; i < levels; i++)); do
    rm -rf "$scratch/d"
    "$havoc" --headless --autoplay win --level-index "$i" --level-number $((i + 1)) --data-dir "$scratch/d" --report "$scratch/r.jsonl" >/dev/null 2>&1
    seconds=$(sed -n 's/.*"sim_seconds":\([0-9.]*\).*/\1/p' "$scratch/r.jsonl" | head -1)
    chase=$(awk -v s="${seconds:-20}" 'BEGIN { printf "%.2f", s * 0.7 }')
    rm -rf "$scratch/d"
    xvfb-run -a -s "$screen" "$havoc" --size "$size" --level-index "$i" --level-number $((i + 1)) --data-dir "$scratch/d" \
        --screenshot "$out/level$((i + 1))_start.png" --at 1.5 >/dev/null 2>&1
    rm -rf "$scratch/d"
    xvfb-run -a -s "$screen" "$havoc" --size "$size" --level-index "$i" --level-number $((i + 1)) --data-dir "$scratch/d" --autoplay win \
        --screenshot "$out/level$((i + 1))_chase.png" --at "$chase" >/dev/null 2>&1
    echo "level $((i + 1)): start, chase at ${chase} s"
done

if python3 -c "import PIL" 2>/dev/null; then
    python3 - "$out" "$levels" <<'EOF'
import sys
from PIL import Image
out, n = sys.argv[1], int(sys.argv[2])
names = [f"{out}/level{i + 1}_{kind}.png" for i in range(n) for kind in ("start", "chase")]
shots = [Image.open(p).convert("RGB") for p in names]
w, h = shots[0].size
scale = min(1.0, 2400 / (w * 8))
tw, th = int(w * scale), int(h * scale)
cols = 8
rows = (len(shots) + cols - 1) // cols
sheet = Image.new("RGB", (tw * cols, th * rows), (255, 255, 255))
for k, im in enumerate(shots):
    sheet.paste(im.resize((tw, th)), ((k % cols) * tw, (k // cols) * th))
sheet.save(f"{out}/levels.png")
print(f"contact sheet: {out}/levels.png")
EOF
fi
