// Textures drawn with code at start-up, so the game needs no image files for its effects:
// the emoji atlas, the soft round particle, a paint splash and a crisp disc / ring for UI.
// All are white-or-coloured RGBA8 in sRGB; tint them through the draw colour.
#pragma once

#include <cstdint>

#include "platform/render/render_types.h"

namespace engine {

enum class EmojiFace {
    LaughCry,
    Cry,
    Angry,
    Exclamation,
    Mad,
    Scared,
    Angry2,
    Happy,
    Surprised,
    Heart,
    Question,
    Star,
    Count
};

constexpr int kEmojiAtlasColumns = 4;
constexpr int kEmojiAtlasRows = 3;

// The atlas: kEmojiAtlasColumns x kEmojiAtlasRows cells of `cellSize` pixels.
TextureDef GenerateEmojiAtlas(int cellSize = 128);
// UV rectangle of a face in the atlas; out-of-range faces give the Exclamation cell.
Rect EmojiAtlasRect(EmojiFace face);

// White with a smooth round alpha falloff.
TextureDef GenerateParticleTexture(int size = 64);
// A white paint blot with a ragged rim and a few droplets; `seed` varies the shape.
TextureDef GenerateSplashTexture(int size = 256, uint32_t seed = 1);
// The game's icon, `size` pixels square: a gilded picture frame on a night-purple tile with a
// pink splash of paint across the canvas (the game's first act). Transparent outside the tile's
// rounded corners. Drawn at each size, so small icons stay crisp.
TextureDef GenerateAppIcon(int size);
// An anti-aliased white disc, or a ring of `ringWidth` (fraction of the radius) when > 0.
TextureDef GenerateCircleTexture(int size = 128, float ringWidth = 0);

}  // namespace engine
