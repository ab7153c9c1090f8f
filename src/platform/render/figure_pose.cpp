// Hand-keyed poses. Keys are eased with smoothstep so one-shot poses (throw, shrug, caught)
// start and stop softly; looping ones (walk, punch) use sines of the phase.
#include "platform/render/figure_pose.h"

#include <algorithm>

#include "platform/render/figure.h"

#include <cmath>

namespace engine {
namespace {

// Zero slope at both ends lets neighbouring key spans meet without a jerk. A quarter of the way in
// time is only 0.156 of the way in pose.
float Smooth(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

// Wraps into one cycle for negative values too (-0.25 gives 0.75); infinities and NaN give phase 0
// so they do not spread into the angles.
float Frac(float x) {
    if (!std::isfinite(x)) return 0;
    return x - std::floor(x);
}

// Piecewise blend through keyed poses at increasing times.
struct Key {
    // Key times must not decrease. Two equal times make a jump, since the empty span between them
    // is not entered and its zero length is not divided by.
    float t;
    FigurePose pose;
};
template <size_t N>
FigurePose Keyed(const Key (&keys)[N], float t) {
    // Written as a negation so that NaN also ends up at the first key.
    if (!(t > keys[0].t)) return keys[0].pose;
    for (size_t i = 1; i < N; ++i)
        if (t <= keys[i].t) {
            // With keys at 0 and 0.38, time 0.19 gives u = 0.5, halfway between the two poses.
            float u = (t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t);
            return BlendPoses(keys[i - 1].pose, keys[i].pose, Smooth(u));
        }
    return keys[N - 1].pose;
}

// The head counters the spine's slow nod, so the face stays level. At phase 0 the sine is zero,
// which makes Idle(0) the neutral stand that the one-shot poses start from.
FigurePose Idle(float phase) {
    float b = std::sin(phase * kTau);
    FigurePose p;
    p.spine = {1.5f * b, 0, 0};
    p.head = {-1.5f * b, 0, 0};
    p.shoulderL = {0, 0, -7 - 1.5f * b};
    p.shoulderR = {0, 0, 7 + 1.5f * b};
    p.elbowL = p.elbowR = 12;
    p.legL = {0, 0, -2};
    p.legR = {0, 0, 2};
    p.kneeL = p.kneeR = 3;
    return p;
}

// One stride cycle, with each arm swinging against the leg on its own side. At phase 0.25 the left
// leg and the right arm are furthest forward.
FigurePose Stride(float phase, float legSwing, float kneeLift, float armSwing, float elbow, float lean, float bob) {
    float s = std::sin(phase * kTau), c = std::cos(phase * kTau);
    FigurePose p;
    p.spine = {lean, 5 * s, 0};
    p.head = {-lean * 0.5f, -5 * s, 0};
    p.legL = {-legSwing * s, 0, -2};
    p.legR = {legSwing * s, 0, 2};
    // The left leg moves forward while the cosine is positive, so its knee lifts only in that
    // half; the right knee takes the other half. Both keep a bend of 8 degrees.
    p.kneeL = 8 + kneeLift * std::fmax(0.0f, c);
    p.kneeR = 8 + kneeLift * std::fmax(0.0f, -c);
    p.shoulderL = {armSwing * s, 0, -8};
    p.shoulderR = {-armSwing * s, 0, 8};
    // Each elbow bends further while its own arm is in front.
    p.elbowL = elbow + 10 * std::fmax(0.0f, -s);
    p.elbowR = elbow + 10 * std::fmax(0.0f, s);
    // Lower the pelvis by what the longer-reaching leg lacks of its full length, so the stance
    // foot stays on the ground while the legs are spread; the bob rides on top.
    auto reach = [](float legX, float knee) {
        using D = FigureDimensions;
        // Height covered by the leg: the thigh hangs at legX, the shin at legX + knee, because the
        // knee's turn is added to the thigh's.
        return D::thigh * std::cos(legX * kDeg2Rad) + D::shin * std::cos((legX + knee) * kDeg2Rad);
    };
    float full = FigureDimensions::thigh + FigureDimensions::shin;
    // For the walk at phase 0.25 the left leg reaches 0.747 and the right 0.694 of a full 0.82.
    // The longer one wins, so the pelvis drops 0.073, and the bob lowers it by another 0.0075.
    float best = std::fmax(reach(p.legL.x, p.kneeL), reach(p.legR.x, p.kneeR));
    p.rootOffset = {0, -(full - best) + bob * (std::fabs(c) - 0.3f), 0};
    return p;
}

// The middle pose sits at t = 0.5, so 0.25 is an even mix of the first two.
FigurePose Blend3(const FigurePose& a, const FigurePose& b, const FigurePose& c, float t) {
    t = Clamp01(t);
    return t < 0.5f ? BlendPoses(a, b, t * 2) : BlendPoses(b, c, (t - 0.5f) * 2);
}

}  // namespace

// Blends the Euler angles as plain numbers, with no search for the shortest turn, so an arm keyed
// from -200 to -105 passes through the angles between. A non-finite t returns the first pose. A
// field added to FigurePose has to be added here and in MirrorPose, or it is reset to its default.
FigurePose BlendPoses(const FigurePose& a, const FigurePose& b, float t) {
    t = std::isfinite(t) ? Clamp01(t) : 0.0f;
    FigurePose r;
    r.rootOffset = Lerp(a.rootOffset, b.rootOffset, t);
    r.hips = Lerp(a.hips, b.hips, t);
    r.spine = Lerp(a.spine, b.spine, t);
    r.head = Lerp(a.head, b.head, t);
    r.shoulderL = Lerp(a.shoulderL, b.shoulderL, t);
    r.shoulderR = Lerp(a.shoulderR, b.shoulderR, t);
    r.elbowL = Lerp(a.elbowL, b.elbowL, t);
    r.elbowR = Lerp(a.elbowR, b.elbowR, t);
    r.legL = Lerp(a.legL, b.legL, t);
    r.legR = Lerp(a.legR, b.legR, t);
    r.kneeL = Lerp(a.kneeL, b.kneeL, t);
    r.kneeR = Lerp(a.kneeR, b.kneeR, t);
    return r;
}

FigurePose MirrorPose(const FigurePose& p) {
    // Mirroring across the body's middle plane keeps turns about X and reverses those about Y and
    // Z. Elbows and knees bend about X alone, so they only change sides.
    auto m = [](Vec3 e) { return Vec3{e.x, -e.y, -e.z}; };
    FigurePose r;
    r.rootOffset = {-p.rootOffset.x, p.rootOffset.y, p.rootOffset.z};
    r.hips = m(p.hips);
    r.spine = m(p.spine);
    r.head = m(p.head);
    r.shoulderL = m(p.shoulderR);
    r.shoulderR = m(p.shoulderL);
    r.elbowL = p.elbowR;
    r.elbowR = p.elbowL;
    r.legL = m(p.legR);
    r.legR = m(p.legL);
    r.kneeL = p.kneeR;
    r.kneeR = p.kneeL;
    return r;
}

FigurePose PoseLocomotion(float locomotion, float phase) {
    phase = Frac(phase);
    float loco = std::isfinite(locomotion) ? Clamp01(locomotion) : 0.0f;
    FigurePose idle = Idle(phase);
    // Walk and run share one phase, so their legs are in step while they are mixed.
    FigurePose walk = Stride(phase, 28, 35, 24, 16, 3, 0.025f);
    FigurePose run = Stride(phase, 48, 85, 50, 85, 12, 0.06f);
    return Blend3(idle, walk, run, loco);
}

FigurePose PoseThrow(int variant, float t) {
    t = std::isfinite(t) ? Clamp01(t) : 0.0f;
    FigurePose ready = Idle(0);
    FigurePose windup;
    windup.spine = {-8, -25, 0};
    windup.head = {4, 20, 0};
    windup.shoulderR = {-200, 0, 25};
    windup.elbowR = 55;
    windup.shoulderL = {-60, 0, -15};
    windup.elbowL = 20;
    windup.legL = {-22, 0, -4};
    windup.legR = {12, 0, 4};
    windup.kneeL = 10;
    windup.kneeR = 15;
    // Each later key starts as a copy of the one before and states only what changes; kneeR, for
    // instance, stays at 15 from the wind-up to the follow-through.
    FigurePose release = windup;
    release.spine = {16, 18, 0};
    release.head = {-6, -10, 0};
    release.shoulderR = {-105, 0, 8};
    release.elbowR = 8;
    release.shoulderL = {-20, 0, -20};
    release.elbowL = 30;
    release.legL = {-28, 0, -4};
    release.legR = {18, 0, 4};
    release.kneeL = 18;
    FigurePose follow = release;
    follow.spine = {22, 28, 0};
    follow.shoulderR = {-35, 0, -18};
    follow.elbowR = 20;
    // The release key sits exactly at kThrowRelease, so the arm and the moment the object leaves
    // the hand agree. That constant has to stay between 0.38 and 0.7 to keep the keys in order.
    const Key keys[] = {{0, ready}, {0.38f, windup}, {kThrowRelease, release}, {0.7f, follow}, {1, ready}};
    FigurePose p = Keyed(keys, t);
    // Only a remainder of exactly 1 mirrors the throw; negative odd variants give -1 and stay
    // right-handed.
    return variant % 2 == 1 ? MirrorPose(p) : p;
}

FigurePose PoseWatching(int variant, float phase) {
    phase = Frac(phase);
    float sway = std::sin(phase * kTau);
    // Starting from the idle keeps the legs and whatever a case below leaves unset gently alive.
    FigurePose p = Idle(phase);
    // The second modulo brings negative variants into range: -1 becomes 4.
    switch (((variant % kWatchingPoseCount) + kWatchingPoseCount) % kWatchingPoseCount) {
        case 0:  // hands on hips
            p.shoulderL = {15, 35, -40};
            p.shoulderR = {15, -35, 40};
            p.elbowL = p.elbowR = 95;
            p.head = {-4, 6 * sway, 0};
            break;
        case 1:  // hands clasped in front
            p.shoulderL = {-18, 0, 14};
            p.shoulderR = {-18, 0, -14};
            p.elbowL = p.elbowR = 62;
            p.head = {4, 0, 4 * sway};
            break;
        case 2:  // hand on chin, thinking, the other arm across the belly
            p.shoulderR = {-28, 0, -18};
            p.elbowR = 138;
            p.shoulderL = {-22, 0, 16};
            p.elbowL = 88;
            p.head = {10, 0, 7 + 2 * sway};
            p.spine = {4, 0, 0};
            break;
        case 3:  // pointing at the exhibit
            p.shoulderR = {-85 + 4 * sway, -5, 10};
            p.elbowR = 8;
            p.head = {0, 8, 3};
            p.spine = {0, -8, 0};
            break;
        case 4:  // leaning in, hands behind the back
            p.shoulderL = {28, 0, -12};
            p.shoulderR = {28, 0, 12};
            p.elbowL = p.elbowR = 45;
            p.spine = {12 + 2 * sway, 0, 0};
            p.head = {6, 0, 0};
            break;
    }
    return p;
}

FigurePose PoseCaught(float t) {
    t = std::isfinite(t) ? Clamp01(t) : 0.0f;
    FigurePose stand = Idle(0);
    FigurePose cower;
    cower.rootOffset = {0, -0.1f, 0};
    cower.spine = {22, 0, 0};
    cower.head = {10, 0, 0};
    cower.shoulderL = {-150, 0, -25};
    cower.shoulderR = {-150, 0, 25};
    cower.elbowL = cower.elbowR = 125;
    cower.legL = {-25, 0, -6};
    cower.legR = {-25, 0, 6};
    cower.kneeL = cower.kneeR = 45;
    FigurePose down;
    // The pelvis ends at 0.93 - 0.78 = 0.15 m above the ground, with the hips turned back so the
    // body lies flat.
    down.rootOffset = {0, -0.78f, -0.35f};
    down.hips = {-86, 0, 0};
    down.head = {-8, 20, 0};
    down.shoulderL = {-20, 0, -70};
    down.shoulderR = {-40, 0, 80};
    down.elbowL = 30;
    down.elbowR = 50;
    down.legL = {-18, 0, -10};
    down.legR = {-5, 0, 14};
    down.kneeL = 35;
    down.kneeR = 10;
    // Repeated poses make holds: the figure cowers from 0.25 to 0.45, falls until 0.8 and then
    // lies still.
    const Key keys[] = {{0, stand}, {0.25f, cower}, {0.45f, cower}, {0.8f, down}, {1, down}};
    return Keyed(keys, t);
}

FigurePose PosePunch(float phase) {
    phase = Frac(phase);
    bool right = phase < 0.5f;
    // Both arms are back in the guard position when e returns to 0 at phase 0.5, so the hands
    // change over without a jump. The blow is fully out at 0.25 and 0.75.
    float e = std::sin(Frac(phase * 2) * kPi);  // 0 -> 1 -> 0 over each punch
    FigurePose p;
    p.legL = {-18, 0, -6};
    p.legR = {14, 0, 6};
    p.kneeL = p.kneeR = 16;
    p.rootOffset = {0, -0.03f, 0};
    p.spine = {8, (right ? 22.0f : -22.0f) * e, 0};
    p.head = {-4, 0, 0};
    p.shoulderL = {-65, 0, -12};
    p.shoulderR = {-65, 0, 12};
    p.elbowL = p.elbowR = 125;
    if (right) {
        p.shoulderR = {Lerp(-65.0f, -92.0f, e), 0, Lerp(12.0f, 4.0f, e)};
        p.elbowR = Lerp(125.0f, 5.0f, e);
    } else {
        p.shoulderL = {Lerp(-65.0f, -92.0f, e), 0, Lerp(-12.0f, -4.0f, e)};
        p.elbowL = Lerp(125.0f, 5.0f, e);
    }
    return p;
}

FigurePose PoseShrug(float t) {
    t = std::isfinite(t) ? Clamp01(t) : 0.0f;
    // Rises to 1 at t = 0.5 and returns to 0, so the shrug ends in the pose it began with.
    float e = Smooth(std::sin(t * kPi));
    FigurePose p = Idle(0);
    p.shoulderL = {-10 * e, -55 * e, -12 - 18 * e};
    p.shoulderR = {-10 * e, 55 * e, 12 + 18 * e};
    p.elbowL = p.elbowR = 12 + 80 * e;
    p.head = {-4 * e, 0, 12 * e};
    p.spine = {-4 * e, 0, 0};
    return p;
}

FigurePose PoseSitting(float steer) {
    steer = std::isfinite(steer) ? std::fmax(-1.0f, std::fmin(1.0f, steer)) : 0.0f;
    FigurePose p;
    p.rootOffset = {0, -0.4f, 0};
    p.spine = {-6, 0, 0};
    p.legL = {-85, 0, -4};
    p.legR = {-85, 0, 4};
    p.kneeL = p.kneeR = 85;
    // The arms move in opposite directions: at full right steer the left shoulder is at -72
    // degrees and the right at -52, lifting one hand as the other sinks.
    p.shoulderL = {-62 - 10 * steer, 0, -10};
    p.shoulderR = {-62 + 10 * steer, 0, 10};
    p.elbowL = p.elbowR = 38;
    p.head = {4, 6 * steer, 0};
    return p;
}

FigurePose ApplyAim(const FigurePose& base, float weight, float yawDeg, float pitchDeg) {
    // The range is lopsided: the arm may turn 80 degrees out to the right but only 60 across the
    // body.
    float yaw = std::isfinite(yawDeg) ? std::clamp(yawDeg, -60.0f, 80.0f) : 0.0f;
    float pitch = std::isfinite(pitchDeg) ? std::clamp(pitchDeg, -60.0f, 60.0f) : 0.0f;
    FigurePose aim = base;
    // The chest takes a third of the turn, the shoulder the rest.
    aim.spine = {base.spine.x, base.spine.y - 6 + yaw / 3, base.spine.z};
    // The right arm is set outright while the spine's turn is added to the base pose. A yaw of 60
    // gives the chest 20 - 6 = 14 more degrees and the arm 4 + 40 = 44.
    aim.shoulderR = {-88 - pitch, 0, 4 + yaw * 2 / 3};
    aim.elbowR = 4;
    // A non-finite weight leaves the base pose; BlendPoses clamps the rest to 0..1.
    return BlendPoses(base, aim, std::isfinite(weight) ? weight : 0.0f);
}

}  // namespace engine
