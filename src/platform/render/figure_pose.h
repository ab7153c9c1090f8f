// Poses of the stylised humanoid figures as plain data, and the pose helpers the animation layer
// blends between. Angles are degrees in the parent's space, applied in the order Z, X, Y.
// At zero every limb hangs straight down and the figure faces +Z.
//   shoulder / leg x: negative swings the limb forward (-90 = pointing forward, -180 = up)
//   shoulder z: positive moves the right arm out to the side, negative the left arm
//   shoulder / leg y: twists the limb about its own length first (turning the elbow's hinge)
//   elbow: positive bends the forearm forward; knee: positive bends the shin backward
//   spine / head x: positive leans forward; y turns right; z tilts
//   hips: rotates the whole body about the pelvis (x = -90 lies on the back)
#pragma once

#include "platform/base/math.h"

namespace engine {

struct FigurePose {
    Vec3 rootOffset;  // metres, moves the pelvis (bob, crouch, sitting, lying)
    Vec3 hips;
    Vec3 spine;
    Vec3 head;
    Vec3 shoulderL, shoulderR;
    float elbowL = 0, elbowR = 0;
    Vec3 legL, legR;
    float kneeL = 0, kneeR = 0;
};

FigurePose BlendPoses(const FigurePose& a, const FigurePose& b, float t);
// The same pose with left and right swapped (a left-handed throw from a right-handed one).
FigurePose MirrorPose(const FigurePose& pose);

// Idle (0), walk (0.5) and run (1) blended by `locomotion`; `phase` 0..1 is one stride cycle
// (both feet), so callers advance it by distance travelled or time.
FigurePose PoseLocomotion(float locomotion, float phase);
// Throwing a paint pot or stone: variant 0 throws with the right hand, variant 1 with the left.
// `t` 0..1 over the animation; the object leaves the hand at kThrowRelease.
constexpr float kThrowRelease = 0.5f;
FigurePose PoseThrow(int variant, float t);
// Five ways of looking at an exhibit (variant 0..4, wraps); `phase` 0..1 loops a slight sway.
constexpr int kWatchingPoseCount = 5;
FigurePose PoseWatching(int variant, float phase);
// Caught by a guard: cowering first, then knocked down onto the back by t = 1.
FigurePose PoseCaught(float t);
// A guard's punches, alternating hands; `phase` 0..1 is one punch with each hand.
FigurePose PosePunch(float phase);
// Shrug with open hands, t 0..1 up and down again.
FigurePose PoseShrug(float t);
// Seated at a steering wheel; `steer` -1..1 turns the wheel.
FigurePose PoseSitting(float steer = 0);
// Blends the right arm toward pointing forward at shoulder height (spraying), by `weight` 0..1,
// turned by `yawDeg` (positive to the figure's right) and `pitchDeg` (positive up); the chest
// turns a little with the arm.
FigurePose ApplyAim(const FigurePose& base, float weight, float yawDeg = 0, float pitchDeg = 0);

}  // namespace engine
