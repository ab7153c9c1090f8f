/*
 * Advances a 64-bit state by one multiply-and-add step per draw and derives numbers and points
 * from the 32-bit results, so the same seed and order of calls repeat the same sequence.
 */
#include "platform/core/random.h"

#include <cmath>

namespace engine {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the state to run through its full period of 2^64.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed ^ 0xda3e39cb94b95bdbULL;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // When rot is 0 the mask turns a left shift by 32, which is undefined, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Random::NextDouble() { return NextU32() * (1.0 / 4294967296.0); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection sampling keeps the draw uniform for any span.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    // With span 10 the limit is 4294967290, so the six highest draws are thrown away and each
    // remainder stays equally likely.
    uint64_t r;
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(NextU32() / 4294967295.0); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Vec2 Random::InsideUnitCircle() {
    // The square root offsets the growth of area with radius; without it points would crowd at the
    // centre.
    double r = std::sqrt(NextDouble());
    double a = NextDouble() * 2.0 * kPiDouble;
    return {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        Vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (p.LengthSq() <= 1) return p;
    }
}

Random& SharedRandom() {
    static Random r;
    return r;
}

Random& EffectsRandom() {
    static Random r(0x2545F4914F6CDD1DULL);
    return r;
}

}  // namespace engine
