// The pictures on the gallery's walls and the tapestries in its halls, painted by code from a
// seed: each seed gives its own picture in one of several kinds (landscape, seascape, portrait,
// still life, colour fields, a grid of colour, circles, a starry night) with its own palette and
// composition; tapestries are woven patterns (bands, lozenges, a medallion) with a border.
// RGBA8, rows top to bottom, opaque.
#pragma once

#include <cstdint>

#include "platform/render/render_types.h"

namespace engine {

enum class ArtKind { Landscape, Seascape, Portrait, StillLife, ColourFields, Grid, Circles, Night, Count };

// The kind a seed paints (seeds 1, 2, 3, ... go through every kind before one comes back).
ArtKind ArtKindOf(uint32_t seed);
TextureDef GenerateArtTexture(int width, int height, uint32_t seed);
TextureDef GenerateTapestryTexture(int width, int height, uint32_t seed);
// The painted band of a Greek vase's wall, seen on each shard: terracotta with black bands, a
// running meander and a frieze of figures between them.
TextureDef GenerateVaseTexture(int width, int height);

}  // namespace engine
