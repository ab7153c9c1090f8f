"""The game's content generator, one module per kind of content: common object helpers and
level-wide constants (common), the stored object templates (templates), the UI canvas layout
(ui), the levels (levels), and the game scene with the materials and the output files (scene).
tools/make_content.py is the entry point."""
