/*
 * Finds the key in force by binary search, then optionally blends towards the next one.
 */
#include "platform/input/axis_script.h"

#include <algorithm>
#include <cmath>

namespace engine {

// std::clamp would let NaN through, so non-finite values become 0.
static float ClampAxis(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

Vec2 SampleAxisScript(const AxisScript& script, float time) {
    const std::vector<AxisKey>& k = script.keys;
    if (k.empty() || time < k.front().time) return {};
    // Last key at or before `time`.
    auto after = std::upper_bound(k.begin(), k.end(), time, [](float t, const AxisKey& key) { return t < key.time; });
    // The early return guarantees a key here; among equal times the last wins.
    const AxisKey& a = *(after - 1);
    Vec2 value{a.horizontal, a.vertical};
    if (script.ramp && after != k.end() && after->time > a.time) {
        // Keys at 1 s and 3 s, sampled at 1.5 s, give f = 0.25.
        float f = (time - a.time) / (after->time - a.time);
        value = {Lerp(a.horizontal, after->horizontal, f), Lerp(a.vertical, after->vertical, f)};
    }
    return {ClampAxis(value.x), ClampAxis(value.y)};
}

float AxisScriptLength(const AxisScript& script) { return script.keys.empty() ? 0.0f : script.keys.back().time; }

}  // namespace engine
