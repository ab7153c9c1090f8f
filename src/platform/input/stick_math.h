// Shaping of 2D stick values shared by the on-screen joystick and the gamepad. Depends on math.h.
#pragma once

#include "platform/base/math.h"

namespace engine {

// The vector itself when its length is at most 1, else the same direction at length 1.
Vec2 ClampToUnitCircle(Vec2 v);

// Radial dead zone: lengths up to `deadZone` read as 0 and the rest is rescaled so that the edge
// of the dead zone is 0 and full deflection is still 1 (no jump at the edge). The result is
// clamped to the unit circle. `deadZone` is clamped to 0..0.99.
Vec2 ApplyRadialDeadZone(Vec2 v, float deadZone);

}  // namespace engine
