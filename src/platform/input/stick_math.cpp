/*
 * Limits stick vectors to length 1 and removes small deflections, keeping direction.
 */
#include "platform/input/stick_math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec2 ClampToUnitCircle(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    float length = v.Length();
    return length > 1 ? v / length : v;
}

Vec2 ApplyRadialDeadZone(Vec2 v, float deadZone) {
    v = ClampToUnitCircle(v);
    float dz = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0f, 0.99f) : 0.0f;
    float length = v.Length();
    if (length <= dz) return {};
    if (dz == 0) return v;
    // With dead zone 0.2, length 0.6 becomes 0.4 / 0.8 = 0.5. The 0.99 cap keeps the divisor
    // positive.
    float scaled = (length - dz) / (1 - dz);
    return v * (scaled / length);
}

}  // namespace engine
