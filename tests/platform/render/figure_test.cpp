// The figure rig: every pose helper gives a connected, finite figure, and the poses read as
// what they are meant to be (feet on the ground, lying down, sitting, aiming, throwing).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/render/figure.h"

using namespace engine;

namespace {

// Builds the figure in many poses and checks the joint positions that BuildFigure reports. A table
// of cases runs through one shared test for finite transforms, height, foot contact and arm's
// reach; the later tests compare joints between poses to pin down directions and blending. In
// figure space +X is its right, +Y up and +Z forward, with the ground at y = 0. Each test builds
// its own poses and figures, so the order of the tests does not matter.
struct PoseCase {
    const char* name;
    std::function<FigurePose()> make;
    // False skips the foot and head-height checks, for poses that sit or lie; the finite and
    // arm's-reach checks still run.
    bool standing;  // feet on the ground
};

// Keeps only the joints, which BuildFigure fills in through its last argument, and drops the parts
// it returns.
FigureJoints Joints(const FigurePose& pose, float size = 1) {
    FigureStyle style;
    style.size = size;
    FigureJoints j;
    BuildFigure(style, pose, &j);
    return j;
}

class FigurePoses : public ::testing::TestWithParam<PoseCase> {};

TEST_P(FigurePoses, GiveAFiniteFigureOfHumanSize) {
    const PoseCase& c = GetParam();
    FigurePose pose = c.make();
    FigureStyle style;
    style.hat = FigureHat::GuardHat;
    FigureJoints j;
    FigureParts parts = BuildFigure(style, pose, &j);
    // The count says how many entries of the parts array to read, so the loop below stops there.
    ASSERT_GE(parts.count, 15);
    for (int i = 0; i < parts.count; ++i)
        for (float v : parts.parts[size_t(i)].transform.m) ASSERT_TRUE(std::isfinite(v)) << c.name;
    if (c.standing) {
        // Takes the lower foot, since the other may be lifted in mid-stride. It must lie between
        // -0.02 and 0.10.
        EXPECT_NEAR(std::min(j.footL.y, j.footR.y), 0.04f, 0.06f) << c.name << ": a foot is on the ground";
        EXPECT_GT(j.headTop.y, 1.5f) << c.name;
        EXPECT_LT(j.headTop.y, 2.0f) << c.name;
    }
    // Hands stay within arm's reach of the chest whatever the pose.
    EXPECT_LT(Distance(j.handL, j.chest), 0.8f) << c.name;
    EXPECT_LT(Distance(j.handR, j.chest), 0.8f) << c.name;
}

// The case name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores. The last case feeds in NaN and infinity and is marked as standing:
// PoseLocomotion has to turn them into an ordinary upright pose, not merely a finite one.
INSTANTIATE_TEST_SUITE_P(
    All, FigurePoses,
    ::testing::Values(PoseCase{"idle", [] { return PoseLocomotion(0, 0.3f); }, true},
                      PoseCase{"walk", [] { return PoseLocomotion(0.5f, 0.1f); }, true},
                      PoseCase{"run", [] { return PoseLocomotion(1, 0.6f); }, true},
                      PoseCase{"throw0", [] { return PoseThrow(0, kThrowRelease); }, true},
                      PoseCase{"throw1", [] { return PoseThrow(1, 0.3f); }, true},
                      PoseCase{"watch0", [] { return PoseWatching(0, 0.2f); }, true},
                      PoseCase{"watch1", [] { return PoseWatching(1, 0.2f); }, true},
                      PoseCase{"watch2", [] { return PoseWatching(2, 0.2f); }, true},
                      PoseCase{"watch3", [] { return PoseWatching(3, 0.2f); }, true},
                      PoseCase{"watch4", [] { return PoseWatching(4, 0.2f); }, true},
                      PoseCase{"punch", [] { return PosePunch(0.25f); }, true},
                      PoseCase{"shrug", [] { return PoseShrug(0.5f); }, true},
                      PoseCase{"caught", [] { return PoseCaught(1); }, false},
                      PoseCase{"sitting", [] { return PoseSitting(0.5f); }, false},
                      PoseCase{"aim", [] { return ApplyAim(PoseLocomotion(0.5f, 0.4f), 1); }, true},
                      PoseCase{"nan_inputs", [] { return PoseLocomotion(std::nanf(""), INFINITY); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument is the place in the stride, from 0 to 1. The samples at 0.25 and 0.75 are
// half a cycle apart, so the leading foot must change from left to right.
TEST(Figure, WalkSwingsTheLegsInOppositePhase) {
    FigureJoints a = Joints(PoseLocomotion(0.5f, 0.25f));
    FigureJoints b = Joints(PoseLocomotion(0.5f, 0.75f));
    EXPECT_GT(a.footL.z, a.footR.z + 0.2f) << "left foot ahead a quarter into the stride";
    EXPECT_GT(b.footR.z, b.footL.z + 0.2f) << "and the right foot half a stride later";
    // Same moment of the stride with the first argument raised from 0.5 to 1, so a wider gap
    // between the feet comes from that alone.
    FigureJoints run = Joints(PoseLocomotion(1, 0.25f));
    EXPECT_GT(run.footL.z - run.footR.z, a.footL.z - a.footR.z) << "running strides longer";
}

TEST(Figure, KnockedDownLiesOnTheGround) {
    // The argument runs from upright at 0 to flat on the ground at 1.
    FigureJoints standing = Joints(PoseCaught(0));
    FigureJoints down = Joints(PoseCaught(1));
    EXPECT_GT(standing.headCentre.y, 1.4f);
    EXPECT_LT(down.headCentre.y, 0.45f);
    EXPECT_LT(down.headCentre.z, down.pelvis.z) << "fell backwards";
}

TEST(Figure, SittingBringsTheKneesForwardAndTheHandsToTheWheel) {
    FigureJoints j = Joints(PoseSitting());
    EXPECT_LT(j.pelvis.y, 0.6f);
    EXPECT_GT(j.footL.z, j.pelvis.z + 0.3f);
    EXPECT_GT(j.handL.z, j.chest.z + 0.2f);
    EXPECT_GT(j.handR.z, j.chest.z + 0.2f);
}

TEST(Figure, AimingPointsTheRightHandForwardAtShoulderHeight) {
    // At full weight the hand must be at least 0.45 ahead of the chest and between 0.07 below and
    // 0.17 above it.
    FigureJoints j = Joints(ApplyAim(PoseLocomotion(0, 0), 1));
    EXPECT_GT(j.handR.z, j.chest.z + 0.45f);
    EXPECT_NEAR(j.handR.y, j.chest.y + 0.05f, 0.12f);
    // Half the weight must leave the hand short of the full reach, so the aim blends in and does
    // not switch on.
    FigureJoints half = Joints(ApplyAim(PoseLocomotion(0, 0), 0.5f));
    EXPECT_LT(half.handR.z, j.handR.z);
}

TEST(Figure, TheAimedArmFollowsTheAimToEitherSideAndUpOrDown) {
    FigureJoints ahead = Joints(ApplyAim(PoseLocomotion(0, 0), 1));
    // The last two arguments are degrees to the right and degrees up. A reach of 0.45 moves the
    // hand about 0.45 x sin 30 = 0.22 sideways and 0.45 x sin 20 = 0.15 upwards, so the limits of
    // 0.15 and 0.1 leave some slack.
    FigureJoints right = Joints(ApplyAim(PoseLocomotion(0, 0), 1, 30, 0));
    FigureJoints left = Joints(ApplyAim(PoseLocomotion(0, 0), 1, -30, 0));
    FigureJoints up = Joints(ApplyAim(PoseLocomotion(0, 0), 1, 0, 20));
    FigureJoints down = Joints(ApplyAim(PoseLocomotion(0, 0), 1, 0, -20));
    EXPECT_GT(right.handR.x, ahead.handR.x + 0.15f) << "the figure's right is +X";
    EXPECT_LT(left.handR.x, ahead.handR.x - 0.15f);
    EXPECT_GT(up.handR.y, ahead.handR.y + 0.1f);
    EXPECT_LT(down.handR.y, ahead.handR.y - 0.1f);
    // Without weight the aim does nothing, wherever it points.
    FigureJoints idle = Joints(PoseLocomotion(0, 0));
    FigureJoints unweighted = Joints(ApplyAim(PoseLocomotion(0, 0), 0, 40, 30));
    EXPECT_NEAR(Distance(idle.handR, unweighted.handR), 0, 1e-4f);
}

TEST(Figure, ThrowWindsUpOverTheHeadAndTheLeftVariantMirrors) {
    FigureJoints windup = Joints(PoseThrow(0, 0.38f));
    EXPECT_GT(windup.handR.y, windup.chest.y + 0.3f) << "arm raised above the shoulder";
    EXPECT_LT(windup.handR.z, windup.chest.z) << "and back";
    // The same moment thrown with the other arm: the left hand must match the right one with x
    // negated.
    FigureJoints left = Joints(PoseThrow(1, 0.38f));
    EXPECT_NEAR(left.handL.x, -windup.handR.x, 1e-4f);
    EXPECT_NEAR(left.handL.y, windup.handR.y, 1e-4f);
    FigureJoints release = Joints(PoseThrow(0, kThrowRelease));
    EXPECT_GT(release.handR.z, windup.handR.z + 0.3f) << "the hand comes forward to let go";
}

TEST(Figure, SizeScalesTheWholeFigure) {
    FigureJoints one = Joints(PoseLocomotion(0, 0), 1);
    FigureJoints two = Joints(PoseLocomotion(0, 0), 2);
    // Doubling the head's height exactly works only if the figure is scaled about the ground, not
    // about its middle.
    EXPECT_NEAR(two.headTop.y, one.headTop.y * 2, 1e-4f);
}

}  // namespace
