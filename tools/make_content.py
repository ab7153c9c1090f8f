#!/usr/bin/env python3
"""Writes the game's level content: content/scenes/game.json, content/templates/*.json and the
level materials in content/materials.json.

The levels are laid out here in code (rooms, walls, exhibits, patrols) so that their geometry
stays consistent: zones in front of their items, exits against the far wall with their waiting
spot well in front of them, patrol loops on open floor. Run it from anywhere:

    python3 tools/make_content.py            # writes into the source tree
    python3 tools/make_content.py --check    # exit 1 if the shipped files differ

The generator lives in tools/content/: common helpers (common.py), the templates
(templates.py), the UI layout (ui.py), the levels (levels.py) and the scene assembly (scene.py).

Coordinates: metres, +Y up, +Z away from the camera (up the screen), +X right. Every level root
sits at the origin; its floor spans x in [-W/2, W/2] and z in [0, D].
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content.common import ROOT  # noqa: E402
from content.scene import outputs  # noqa: E402


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            print("wrote", os.path.relpath(path, ROOT))
    if stale:
        print("out of date (run tools/make_content.py):", *[os.path.relpath(p, ROOT) for p in stale])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
