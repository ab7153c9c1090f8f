/*
 * Runs three timers on one scheme: a start call sets t_ to 0, Update advances it and puts it back
 * to -1 at the end, and a negative t_ means idle. Squash and ScreenFlash only compute a value to
 * draw with, while SlowMotion writes the world's time scale on each running frame.
 */
#include "platform/scene/feedback_components.h"

#include <algorithm>
#include <cmath>

#include "platform/core/field_codec.h"
#include "platform/core/registry.h"

namespace engine {

void Squash::Play() { t_ = 0; }

// With amount 0.22, f = 1/3 puts the sine at 1, so k is about 0.147 and the scale about (1.073,
// 0.853, 1.073). Past f = 2/3 the sine is negative, which makes the object taller and narrower.
Vec3 Squash::Scale() const {
    if (t_ < 0 || duration <= 0) return Vec3::One();
    float f = Clamp01(t_ / duration);
    // Down and a little rebound, dying away: sin over three quarters of a turn, times (1 - f).
    float k = amount * std::sin(f * kPi * 1.5f) * (1 - f);
    return {1 + k * 0.5f, 1 - k, 1 + k * 0.5f};
}

void Squash::Update() {
    if (t_ < 0) return;
    t_ += world().time().deltaTime;
    if (t_ >= duration) t_ = -1;
}

void ScreenFlash::Flash() { t_ = 0; }

Color ScreenFlash::Current() const {
    if (t_ < 0 || duration <= 0) return Color::Clear();
    float f = 1 - Clamp01(t_ / duration);
    return {color.r, color.g, color.b, color.a * f * f};
}

void ScreenFlash::Update() {
    if (t_ < 0) return;
    t_ += world().time().unscaledDeltaTime;
    if (t_ >= duration) t_ = -1;
}

void SlowMotion::Play() {
    float& scale = world().time().timeScale;
    if (scale <= 0) return;  // paused: nothing to slow
    // A replay during the slow moment keeps the old base; reading the lowered scale here would
    // make 0.3 the speed to return to.
    if (t_ < 0) base_ = scale;
    t_ = 0;
    applied_ = std::clamp(timeScale, 0.01f, 1.0f) * base_;
    scale = applied_;
}

void SlowMotion::Update() {
    if (t_ < 0) return;
    float& scale = world().time().timeScale;
    if (scale == 0) return;   // paused: the moment waits
    if (scale != applied_) {  // someone else set the speed: leave it to them
        t_ = -1;
        return;
    }
    t_ += world().time().unscaledDeltaTime;
    float low = std::clamp(timeScale, 0.01f, 1.0f) * base_;
    if (t_ >= hold + recover) {
        scale = base_;
        t_ = -1;
        return;
    }
    float f = t_ <= hold ? 0.f : (t_ - hold) / std::max(recover, 1e-4f);
    // Smoothstep: the speed leaves low and reaches base_ without a jolt, and is midway at f = 0.5.
    applied_ = Lerp(low, base_, f * f * (3 - 2 * f));
    scale = applied_;
}

void RegisterFeedbackComponents() {
    auto& r = Registry::Get();
    r.Type<Squash>("Squash").Field("amount", &Squash::amount).Field("duration", &Squash::duration);
    r.Type<ScreenFlash>("ScreenFlash").Field("color", &ScreenFlash::color).Field("duration", &ScreenFlash::duration);
    r.Type<SlowMotion>("SlowMotion")
        .Field("timeScale", &SlowMotion::timeScale)
        .Field("hold", &SlowMotion::hold)
        .Field("recover", &SlowMotion::recover);
}

}  // namespace engine
