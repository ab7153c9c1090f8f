/*
 * Implements the kit's shared random draws, its digit count and the easing of a rotation toward a
 * direction.
 */
#include "kit/Helper.h"

#include "platform/core/world.h"

namespace QUORIX {

int Helper::RandomInt(int min, int max) { return engine::SharedRandom().Range(min, max); }

float Helper::RandomFloat(float min, float max) { return engine::SharedRandom().Range(min, max); }

int Helper::DigitCount(int val) {
    if (val == 0) return 0;
    int count = 1;
    // Work in 64 bits so the most negative int has no overflow trouble.
    long long v = val;
    // Division truncates toward zero, so negatives need no sign change: -250 becomes -25, then -2,
    // giving 3.
    while (v < -9 || v > 9) {
        v /= 10;
        ++count;
    }
    return count;
}

void Extentions::RotateToDir(engine::Transform& t, engine::Vec3 lookDir, float dampTime) {
    engine::Quat target = engine::Quat::LookRotation(lookDir, engine::Vec3::Up());
    t.SetRotation(engine::Nlerp(t.rotation(), target, dampTime));
}

}  // namespace QUORIX
