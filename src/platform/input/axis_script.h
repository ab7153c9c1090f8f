// Axis script: a timeline of joystick values over time, for tests and the autoplay bot. Each key
// holds its value from its time until the next key (or ramps to it when `ramp` is set); before the
// first key the axes read 0, after the last key its value stays. Depends on math.h.
#pragma once

#include <vector>

#include "platform/base/math.h"

namespace engine {

struct AxisKey {
    float time = 0;        // seconds from the start of the script
    float horizontal = 0;  // -1..1
    float vertical = 0;    // -1..1
};

struct AxisScript {
    std::vector<AxisKey> keys;  // in time order (InputAxes::PlayAxisScript sorts them)
    bool ramp = false;          // false: step from key to key; true: linear between keys
};

// Value of `script` (keys in time order) at `time` seconds, each axis clamped to -1..1.
Vec2 SampleAxisScript(const AxisScript& script, float time);
// Time of the last key (0 for an empty script).
float AxisScriptLength(const AxisScript& script);

}  // namespace engine
