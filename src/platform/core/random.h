// The one shared random generator (seedable with --seed). A small PCG32 with its own
// distribution code, so sequences are the same on every compiler and standard library.
#pragma once

#include <cstdint>

#include "platform/base/math.h"

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // [0, 1)
    double NextDouble();
    // Integer from min inclusive to max exclusive; max <= min gives min.
    int Range(int min, int max);
    // Float from min to max, both ends inclusive.
    float Range(float min, float max);
    // [0, 1] inclusive.
    float Value();
    // Uniform over the area of the unit circle.
    Vec2 InsideUnitCircle();
    Vec3 InsideUnitSphere();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// The process-wide generator that gameplay draws from.
Random& SharedRandom();
// The generator the visual effects draw from (particles, camera shake), seeded with the shared
// one: a puff of dust more or less never changes what the game decides next.
Random& EffectsRandom();

}  // namespace engine
