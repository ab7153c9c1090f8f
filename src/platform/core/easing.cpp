/*
 * Computes eased progress with one stateless function per curve and finds these functions by name.
 * FindEase scans a constant table and gives null for an unknown name; EaseByName turns that null
 * into a logged warning and the linear curve, which is why Ease can call the result without a
 * check. Callers that evaluate a curve repeatedly can keep the returned function pointer and skip
 * the string search.
 */
#include "platform/core/easing.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/math.h"

namespace engine {
namespace {

float Linear(float t) { return t; }
float InQuad(float t) { return t * t; }
float OutQuad(float t) { return -t * (t - 2); }
float InOutQuad(float t) {
    t *= 2;
    return t < 1 ? 0.5f * t * t : -0.5f * ((t - 1) * (t - 3) - 1);
}
float InCubic(float t) { return t * t * t; }
float OutCubic(float t) {
    t -= 1;
    return t * t * t + 1;
}
float InOutCubic(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t;
    // Moves the second half to run from -1 to 0, so the cubic ends flat: t = 0.75 becomes -0.5 and
    // yields 0.5 * (-0.125 + 2) = 0.9375.
    t -= 2;
    return 0.5f * (t * t * t + 2);
}
float InQuart(float t) { return t * t * t * t; }
float OutQuart(float t) {
    t -= 1;
    return -(t * t * t * t - 1);
}
float InOutQuart(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t * t;
    t -= 2;
    return -0.5f * (t * t * t * t - 2);
}
float InQuint(float t) { return t * t * t * t * t; }
float OutQuint(float t) {
    t -= 1;
    return t * t * t * t * t + 1;
}
float InOutQuint(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t * t * t;
    t -= 2;
    return 0.5f * (t * t * t * t * t + 2);
}
float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float OutSine(float t) { return std::sin(t * kPi / 2); }
float InOutSine(float t) { return -0.5f * (std::cos(kPi * t) - 1); }
// The power never reaches zero (it is about 0.001 at t = 0), so the start is pinned to exactly 0.
float InExpo(float t) { return t <= 0 ? 0 : std::pow(2.f, 10 * (t - 1)); }
float OutExpo(float t) { return t >= 1 ? 1 : 1 - std::pow(2.f, -10 * t); }
float InOutExpo(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t *= 2;
    if (t < 1) return 0.5f * std::pow(2.f, 10 * (t - 1));
    return 0.5f * (2 - std::pow(2.f, -10 * (t - 1)));
}
// The max keeps the square root's argument from going negative when t strays past 1, which would
// give NaN.
float InCirc(float t) { return -(std::sqrt(std::max(0.f, 1 - t * t)) - 1); }
float OutCirc(float t) {
    t -= 1;
    return std::sqrt(std::max(0.f, 1 - t * t));
}
float InOutCirc(float t) {
    t *= 2;
    if (t < 1) return -0.5f * (std::sqrt(std::max(0.f, 1 - t * t)) - 1);
    t -= 2;
    return 0.5f * (std::sqrt(std::max(0.f, 1 - t * t)) + 1);
}
// Four parabolas whose factor 7.5625 is 2.75 squared, so neighbouring arcs meet at 1. The second
// is centred on 1.5 / 2.75 with its low point at 0.75; at its edge the offset 0.5 / 2.75 adds
// 0.25, giving 1 again.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + .75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + .9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + .984375f;
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }
float InOutBounce(float t) { return t < 0.5f ? InBounce(t * 2) * 0.5f : OutBounce(t * 2 - 1) * 0.5f + 0.5f; }
constexpr float kBack = 1.70158f;
// Dips below zero until t passes kBack / (kBack + 1), about 0.63; t = 0.5 gives roughly -0.088.
float InBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float OutBack(float t) {
    t -= 1;
    return t * t * ((kBack + 1) * t + kBack) + 1;
}
float InOutBack(float t) {
    float s = kBack * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}
float InElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A shift of a quarter period makes the sine -1 at t = 1, so the curve arrives at 1 without a
    // jump.
    float p = 0.3f, s = p / 4;
    t -= 1;
    return -(std::pow(2.f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
}
float OutElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    float p = 0.3f, s = p / 4;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}
float InOutElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Both halves give 0.5 at the midpoint, so the branches join there.
    float p = 0.3f * 1.5f, s = p / 4;
    t *= 2;
    if (t < 1) {
        t -= 1;
        return -0.5f * (std::pow(2.f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
    }
    t -= 1;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) * 0.5f + 1;
}
// Overshoots on the way, to about 1.05 at t = 0.5, and settles on 1 as the power term vanishes.
// Keep t at or below 1: a negative base with a fractional exponent gives NaN.
float Spring(float t) {
    float v = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
    return v;
}

// Names are compared exactly, including case, and a new curve can be reached by name only once it
// is listed here.
const std::pair<const char*, EaseFn> kEases[] = {
    {"linear", Linear},
    {"spring", Spring},
    {"easeInQuad", InQuad},
    {"easeOutQuad", OutQuad},
    {"easeInOutQuad", InOutQuad},
    {"easeInCubic", InCubic},
    {"easeOutCubic", OutCubic},
    {"easeInOutCubic", InOutCubic},
    {"easeInQuart", InQuart},
    {"easeOutQuart", OutQuart},
    {"easeInOutQuart", InOutQuart},
    {"easeInQuint", InQuint},
    {"easeOutQuint", OutQuint},
    {"easeInOutQuint", InOutQuint},
    {"easeInSine", InSine},
    {"easeOutSine", OutSine},
    {"easeInOutSine", InOutSine},
    {"easeInExpo", InExpo},
    {"easeOutExpo", OutExpo},
    {"easeInOutExpo", InOutExpo},
    {"easeInCirc", InCirc},
    {"easeOutCirc", OutCirc},
    {"easeInOutCirc", InOutCirc},
    {"easeInBounce", InBounce},
    {"easeOutBounce", OutBounce},
    {"easeInOutBounce", InOutBounce},
    {"easeInBack", InBack},
    {"easeOutBack", OutBack},
    {"easeInOutBack", InOutBack},
    {"easeInElastic", InElastic},
    {"easeOutElastic", OutElastic},
    {"easeInOutElastic", InOutElastic},
};

}  // namespace

EaseFn FindEase(std::string_view name) {
    // An empty name counts as a valid choice of linear, so EaseByName logs nothing for it.
    if (name.empty()) return Linear;
    for (auto& [n, f] : kEases)
        if (name == n) return f;
    return nullptr;
}

EaseFn EaseByName(std::string_view name) {
    if (EaseFn f = FindEase(name)) return f;
    // The name is part of the key, so each distinct unknown name gets its own warning.
    log::WarningOnce("ease:" + std::string(name), "Unknown easing \"" + std::string(name) + "\", using linear");
    return Linear;
}

float Ease(std::string_view name, float t) { return EaseByName(name)(t); }

}  // namespace engine
