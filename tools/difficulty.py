#!/usr/bin/env python3
"""How hard each level is: the human bot (havoc --autoplay human) plays every level root once per
seed, headless, and the tool writes a table of its win rate and of the mean time it took to win
or to be caught, and a chart of the same.

    python3 tools/difficulty.py                       # every level, 20 seeds, build/havoc
    python3 tools/difficulty.py --seeds 5 --levels 0-3,9 --jobs 4
    python3 tools/difficulty.py --check               # also exit 1 when the curve is off

Level root 0 is played as level number 1 (the tutorial), every other root as the number it has
in a first campaign (root + 1), so only the first level shows the exit reveal.

Writes into --out (default build/difficulty): difficulty.txt (the table), difficulty.png (the
chart: win rate as bars, mean time to the end as dots) and runs.jsonl (every attempt's report
line, with the seed). The chart needs python3-pil (Debian); without it only the table is written.

The curve the levels are tuned to (--check): levels 1-3 won at least 90 % of the time, the first
level at least 95 %, the last five between 30 and 70 %, and no level won more often than the
level three before it plus 10 points (the rate falls broadly from level to level).
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def level_list(content):
    """(name, type) of every level root, in order, from the game scene."""
    with open(os.path.join(content, "scenes", "game.json")) as f:
        scene = json.load(f)
    types = {0: "Painting", 1: "CarShowroom", 2: "Museum", "Painting": "Painting",
             "CarShowroom": "CarShowroom", "Museum": "Museum"}
    for o in scene["objects"]:
        if o.get("name") == "Levels":
            out = []
            for lv in o.get("children", []):
                kind = "?"
                for c in lv.get("components", []):
                    if c.get("type") == "LevelManager":
                        kind = types.get(c.get("_LevelType"), "?")
                out.append((lv.get("name", "?"), kind))
            return out
    raise SystemExit("no Levels object in %s/scenes/game.json" % content)


def parse_levels(spec, count):
    if not spec:
        return list(range(count))
    out = []
    for part in spec.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    bad = [i for i in out if not 0 <= i < count]
    if bad:
        raise SystemExit("no level root %s (there are %d)" % (bad, count))
    return out


def play(havoc, content, root, seed, max_seconds, bot="human"):
    """One attempt of the bot; its report line as a dict."""
    with tempfile.TemporaryDirectory(prefix="havoc-difficulty-") as tmp:
        report = os.path.join(tmp, "report.jsonl")
        cmd = [havoc, "--headless", "--autoplay", bot, "--content", content, "--data-dir", os.path.join(tmp, "data"),
               "--level-index", str(root), "--level-number", str(root + 1), "--seed", str(seed),
               "--attempts", "1", "--max-seconds", str(max_seconds), "--report", report]
        run = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        lines = open(report).read().splitlines() if os.path.exists(report) else []
        if run.returncode != 0 or not lines:
            raise RuntimeError("havoc failed on root %d seed %d (exit %d): %s" %
                               (root, seed, run.returncode, run.stderr.strip()[-400:]))
        return json.loads(lines[-1])


def summarise(levels, runs):
    rows = []
    for root, (name, kind) in levels:
        rs = [r for r in runs if r["level_index"] == root]
        wins = [r for r in rs if r["result"] == "win"]
        losses = [r for r in rs if r["result"] == "loss"]
        ended = wins + losses

        def mean(xs):
            return sum(xs) / len(xs) if xs else float("nan")
        rows.append({
            "root": root, "number": root + 1, "name": name, "type": kind, "attempts": len(rs),
            "wins": len(wins), "losses": len(losses), "timeouts": len(rs) - len(ended),
            "win_rate": len(wins) / len(rs) if rs else float("nan"),
            "mean_s": mean([r["play_seconds"] for r in ended]),
            "win_s": mean([r["play_seconds"] for r in wins]),
            "loss_s": mean([r["play_seconds"] for r in losses]),
            "items": mean([r["damage"] for r in wins]),
        })
    return rows


def fmt_s(v):
    return "   -  " if v != v else "%6.1f" % v


def table(rows, seeds, bot="human"):
    out = ["%s bot (--autoplay %s), %d seeds per level; times are game seconds from the tap to start "
           "to the win or the catch." % (bot.capitalize(), bot, seeds), ""]
    out.append("%4s  %-28s %-11s %5s %7s %7s %7s %7s %6s %5s" % ("root", "level", "type", "wins", "win %", "mean s",
                                                             "win s", "caught", "items", "t/o"))
    for r in rows:
        out.append("%4d  %-28s %-11s %2d/%-2d %6.0f%% %s  %s  %s %6.1f %5d" % (
            r["root"], r["name"][:28], r["type"], r["wins"], r["attempts"], 100 * r["win_rate"], fmt_s(r["mean_s"]),
            fmt_s(r["win_s"]), fmt_s(r["loss_s"]), r["items"] if r["items"] == r["items"] else 0, r["timeouts"]))
    return "\n".join(out) + "\n"


def curve_problems(rows):
    """What keeps the rates from the curve the levels are tuned to (every level measured)."""
    rate = [r["win_rate"] for r in rows]
    bad = []
    if rate and rate[0] < 0.95:
        bad.append("level 1 is won %.0f %% of the time, under 95 %%" % (100 * rate[0]))
    for i in range(min(3, len(rate))):
        if rate[i] < 0.9:
            bad.append("level %d is won %.0f %% of the time, under 90 %%" % (i + 1, 100 * rate[i]))
    for i in range(max(0, len(rate) - 5), len(rate)):
        if not 0.3 <= rate[i] <= 0.7:
            bad.append("level %d (one of the last five) is won %.0f %% of the time, not 30-70 %%" % (i + 1, 100 * rate[i]))
    for i in range(3, len(rate)):
        if rate[i] > rate[i - 3] + 0.1:
            bad.append("level %d is won %.0f %% of the time, more than level %d (%.0f %%)" %
                       (i + 1, 100 * rate[i], i - 2, 100 * rate[i - 3]))
    return bad


def chart(rows, path, seeds):
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        print("python3-pil is not installed: no chart", file=sys.stderr)
        return False
    n = len(rows)
    bar, gap, left, right, top, bottom = 34, 10, 110, 80, 96, 150
    width = left + right + n * (bar + gap)
    height = top + bottom + 400
    img = Image.new("RGB", (width, height), (250, 248, 244))
    d = ImageDraw.Draw(img)

    def font(size):
        for f in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",):
            if os.path.exists(f):
                return ImageFont.truetype(f, size)
        return ImageFont.load_default()
    small, mid, big = font(13), font(15), font(20)
    plot_h = 400
    y0 = top + plot_h
    d.text((left, 14), "Gallery Havoc: the human bot's win rate per level (%d seeds) and mean time to win or be caught"
           % seeds, fill=(30, 30, 40), font=big)
    # Grid and the win-rate axis (left), the time axis (right).
    tmax = max([r["mean_s"] for r in rows if r["mean_s"] == r["mean_s"]] + [10])
    tmax = 10 * (int(tmax / 10) + 1)
    for k in range(0, 11):
        y = y0 - plot_h * k / 10
        d.line([(left, y), (width - right, y)], fill=(225, 222, 215) if k % 5 else (200, 196, 188))
        if k % 2 == 0:
            d.text((left - 44, y - 8), "%3d%%" % (10 * k), fill=(60, 60, 70), font=small)
            d.text((width - right + 8, y - 8), "%d s" % (tmax * k / 10), fill=(40, 90, 160), font=small)
    # The bands of the curve: the first three at least 90 %, the last five 30-70 %.
    for i, r in enumerate(rows):
        x = left + gap / 2 + i * (bar + gap)
        if i < 3:
            d.rectangle([x - 3, y0 - plot_h, x + bar + 3, y0 - plot_h * 0.9], fill=(214, 236, 214))
        if i >= n - 5:
            d.rectangle([x - 3, y0 - plot_h * 0.7, x + bar + 3, y0 - plot_h * 0.3], fill=(214, 236, 214))
    colours = {"Painting": (224, 120, 70), "CarShowroom": (70, 130, 200), "Museum": (150, 110, 70)}
    points = []
    for i, r in enumerate(rows):
        x = left + gap / 2 + i * (bar + gap)
        h = plot_h * (r["win_rate"] if r["win_rate"] == r["win_rate"] else 0)
        d.rectangle([x, y0 - h, x + bar, y0], fill=colours.get(r["type"], (120, 120, 120)))
        d.text((x + 2, y0 - h - 18), "%d" % round(100 * r["win_rate"]), fill=(30, 30, 40), font=small)
        d.text((x + 8, y0 + 6), "%d" % r["number"], fill=(30, 30, 40), font=mid)
        name = r["name"].split(" - ", 1)[-1][:20]
        x0, y0t, x1, y1 = d.textbbox((0, 0), name, font=small)
        label = Image.new("RGBA", (x1 + 2, y1 + 2), (0, 0, 0, 0))
        ImageDraw.Draw(label).text((0, 0), name, fill=(70, 70, 80), font=small)
        label = label.rotate(50, expand=True)
        # The end of the name under its bar, the name running down to the left.
        img.paste(label, (int(x + bar / 2 - label.width + 4), int(y0 + 26)), label)
        if r["mean_s"] == r["mean_s"]:
            points.append((x + bar / 2, y0 - plot_h * r["mean_s"] / tmax))
    if len(points) > 1:
        d.line(points, fill=(40, 90, 160), width=2)
    for (px, py) in points:
        d.ellipse([px - 4, py - 4, px + 4, py + 4], fill=(40, 90, 160))
    # Legend.
    lx = left
    for kind, c in colours.items():
        d.rectangle([lx, 50, lx + 14, 62], fill=c)
        d.text((lx + 20, 48), {"Painting": "gallery", "CarShowroom": "car showroom", "Museum": "museum"}[kind],
               fill=(50, 50, 60), font=small)
        lx += 130
    d.ellipse([lx, 51, lx + 10, 61], fill=(40, 90, 160))
    d.text((lx + 16, 48), "mean time to win or be caught (right axis)", fill=(50, 50, 60), font=small)
    d.rectangle([lx + 330, 50, lx + 344, 62], fill=(214, 236, 214))
    d.text((lx + 350, 48), "target band", fill=(50, 50, 60), font=small)
    d.text((8, y0 + 8), "level", fill=(60, 60, 70), font=small)
    img.save(path)
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--havoc", default=os.path.join(ROOT, "build", "havoc"), help="the game binary (build/havoc)")
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--seeds", type=int, default=20, help="attempts per level, seeds 1..N (20)")
    ap.add_argument("--levels", default="", help="level roots, e.g. 0-3,9 (all)")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1), help="games at once")
    ap.add_argument("--max-seconds", type=float, default=180, help="cap of one attempt in game seconds")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "difficulty"), help="where the table and chart go")
    ap.add_argument("--check", action="store_true", help="exit 1 when the rates miss the curve")
    ap.add_argument("--bot", default="human", choices=["human", "win", "lose"],
                    help="which bot plays (human; win and lose show how sure the test bots are)")
    a = ap.parse_args()
    havoc = shutil.which(a.havoc) or a.havoc
    if not os.path.exists(havoc):
        raise SystemExit("no game binary at %s (build it, or pass --havoc)" % havoc)
    every = level_list(a.content)
    roots = parse_levels(a.levels, len(every))
    levels = [(r, every[r]) for r in roots]
    os.makedirs(a.out, exist_ok=True)
    jobs = [(r, s) for r in roots for s in range(1, a.seeds + 1)]
    runs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(play, havoc, a.content, r, s, a.max_seconds, a.bot) for r, s in jobs]
        for f in concurrent.futures.as_completed(futures):
            runs.append(f.result())
    runs.sort(key=lambda r: (r["level_index"], r["seed"]))
    with open(os.path.join(a.out, "runs.jsonl"), "w") as f:
        for r in runs:
            f.write(json.dumps(r) + "\n")
    rows = summarise(levels, runs)
    text = table(rows, a.seeds, a.bot)
    problems = curve_problems(rows) if len(roots) == len(every) and a.bot == "human" else []
    if problems:
        text += "\nOff the curve:\n" + "".join("  %s\n" % p for p in problems)
    with open(os.path.join(a.out, "difficulty.txt"), "w") as f:
        f.write(text)
    sys.stdout.write(text)
    png = os.path.join(a.out, "difficulty.png")
    if chart(rows, png, a.seeds):
        print("chart:", os.path.relpath(png))
    return 1 if a.check and problems else 0


if __name__ == "__main__":
    sys.exit(main())
