// The prankster's locomotion: the movement gate, world-axis movement without normalisation,
// turning by smooth-damp the short way round, the "Locomotion" blend value and the footsteps.
#include <cmath>

#include "game/characters/game_scene.h"
#include "exit/MainCamera.h"
#include "game/player/player_access.h"

using engine::Vec3;
using gametest::Json;

namespace {
// Heading in degrees, wrapped to 0 to 360 as the 350-to-10 turn test relies on; compare headings
// near 0 with care.
float Yaw(const engine::Transform& t) { return t.eulerAngles().y; }
// Distance over the ground only: height is dropped so that settling on the floor does not count as
// movement.
float Flat(Vec3 a, Vec3 b) { return engine::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }
}  // namespace

class Locomotion : public gametest::GameSceneTest {
protected:
    // Loaded, first frames run, play started, the player standing still on the floor.
    void Start() {
        Load();
        w.Seconds(0.3);
        gm().OnTapToStart();
    }
    engine::Animator& anim() { return *player()._Animator; }
    // One active footstep object is enough for true, so a false result proves that the whole list
    // is off.
    bool FootstepsOn() {
        for (auto& f : player().footSteps)
            if (f->activeSelf()) return true;
        return false;
    }
    // Both fields have to change together: speed sets the metres per second, while _AnimStat is
    // the 1 that is added to the "Locomotion" value. Setting them here gives run mode without
    // having to raise an alarm through a damaged item.
    void Run() {
        player()._AnimStat = 1;
        player().speed = player().runSpeed;
    }
};

TEST_F(Locomotion, TheFirstFrameSetsWalkModeAndTurnsTheCameraFollowOn) {
    // A weight other than 0 is planted before Load, so the later check for 0 proves that the
    // player resets it. The indices depend on the order of objects and components in the scene.
    scene["objects"][5]["components"][3]["weight"] = 0.7;  // the Rig
    Load();
    w.Frames(1);
    Player& p = player();
    EXPECT_EQ(p._Rig->weight, 0.0f);
    EXPECT_EQ(p._AnimStat, 0);
    EXPECT_EQ(p.speed, p.walkSpeed);
    EXPECT_TRUE(MainCamera::Instance()->isFollow);
    EXPECT_EQ(p._RigTarget->GetSpeed("Spray 1"), 2.5f);
    EXPECT_FALSE(p.spray->activeSelf()) << "the spray can is for car showrooms only";
}

TEST_F(Locomotion, InACarShowroomTheSprayCanIsShown) {
    // The level type has to be in the scene before Load, because the spray can is already checked
    // after a single frame.
    for (Json& o : scene["objects"])
        if (o["name"] == "Levels") o["children"][0]["components"][1]["_LevelType"] = "CarShowroom";
    Load();
    w.Frames(1);
    EXPECT_TRUE(player().spray->activeSelf());
}

struct GateCase {
    const char* name;
    bool started, stopMove, caught, complete;
};

class MovementGate : public Locomotion, public ::testing::WithParamInterface<GateCase> {};

// Full input on both axes is held for a second, long enough for a leak in the gate to show in
// position, heading or blend value.
TEST_P(MovementGate, ClosedGateMovesNothingAndLeavesLocomotionAlone) {
    const GateCase& c = GetParam();
    Load();
    w.Seconds(0.3);
    // The flags are written directly after the first frames have run, in place of OnTapToStart, so
    // each case controls all four of them.
    gm().isGameStart = c.started;
    player().stopMove = c.stopMove;
    gm().isPlayerCatch = c.caught;
    gm().isLevelComplete = c.complete;
    // 0.123 is neither 0 nor the input length of about 1.41, so a write by the movement code, even
    // a reset to standing, would change it.
    anim().SetFloat("Locomotion", 0.123f);
    const Vec3 from = player().transform().position();
    const float yaw = Yaw(player().transform());
    engine::input::SetScriptedAxes(1, 1);
    w.Seconds(1);
    EXPECT_LT(Flat(player().transform().position(), from), 1e-3f);
    EXPECT_NEAR(Yaw(player().transform()), yaw, 1e-3);
    EXPECT_EQ(anim().GetFloat("Locomotion"), 0.123f);
}

// Each case closes the gate with a single condition and leaves the other three open, so a failure
// names the condition that is no longer checked.
INSTANTIATE_TEST_SUITE_P(Gate, MovementGate,
                         ::testing::Values(GateCase{"BeforeTheTap", false, false, false, false},
                                           GateCase{"StopMove", true, true, false, false},
                                           GateCase{"Caught", true, false, true, false},
                                           GateCase{"LevelComplete", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    float h, v;
    bool run;
    float speed;  // expected metres per second
};

class AxisMovement : public Locomotion, public ::testing::WithParamInterface<MoveCase> {};

// The speed is the mode's speed times the raw input length. Full input on both axes has length
// 1.41, so walking at 3 m/s gives about 4.24 m/s, and an input of 0.5 gives 1.5 m/s. After one
// second the distance covered equals the speed, with 6% allowed either way.
TEST_P(AxisMovement, MovesAlongTheWorldAxesWithoutNormalising) {
    const MoveCase& c = GetParam();
    Start();
    if (c.run) Run();
    // The heading does not matter: the axes are the world's.
    player().transform().SetRotation(engine::Quat::Euler(0, 135, 0));
    const Vec3 from = player().transform().position();
    engine::input::SetScriptedAxes(c.h, c.v);
    w.Seconds(1);
    const Vec3 moved = player().transform().position() - from;
    EXPECT_NEAR(Flat(moved, {}), c.speed, 0.06f * c.speed);
    const Vec3 along = Vec3{c.h, 0, c.v}.Normalized();
    EXPECT_NEAR(moved.x / Flat(moved, {}), along.x, 0.01);
    EXPECT_NEAR(moved.z / Flat(moved, {}), along.z, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Axes, AxisMovement,
                         ::testing::Values(MoveCase{"Forward", 0, 1, false, 3}, MoveCase{"Right", 1, 0, false, 3},
                                           MoveCase{"BothAxesWalk", 1, 1, false, 3 * std::sqrt(2.0f)},
                                           MoveCase{"BothAxesRun", -1, 1, true, 6 * std::sqrt(2.0f)},
                                           MoveCase{"HalfBack", 0, -0.5f, false, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Locomotion, WallsStopThePlayer) {
    // The wall is 0.5 m thick around z = -9, so its near face is at -9.25. The player must stop at
    // least 0.3 m short of that face, measured at its own position, although two seconds of
    // walking would cover 6 m.
    Add({{"name", "Wall"},
         {"position", {0, 1, -9}},
         {"components", Json::array({{{"type", "BoxCollider"}, {"size", {6, 2, 0.5}}}})}});
    Start();
    engine::input::SetScriptedAxes(0, 1);
    w.Seconds(2);
    EXPECT_LT(player().transform().position().z, -9.25f - 0.3f);
}

// With _AnimStat 0 an input of length 1 gives 1 + 0 = 1, and in run mode it gives 1 + 1 = 2. Input
// below the 0.05 threshold leaves the mode out, so 0.03 stays 0.03 even while running.
TEST_F(Locomotion, LocomotionIsTheInputLengthPlusTheMovementMode) {
    Start();
    engine::input::SetScriptedAxes(0, 1);
    w.Seconds(0.1);
    EXPECT_FLOAT_EQ(anim().GetFloat("Locomotion"), 1.0f) << "walking at full single-axis input";
    Run();
    w.Seconds(0.1);
    EXPECT_FLOAT_EQ(anim().GetFloat("Locomotion"), 2.0f) << "running";
    engine::input::SetScriptedAxes(0.03f, 0);
    w.Seconds(0.1);
    EXPECT_FLOAT_EQ(anim().GetFloat("Locomotion"), 0.03f) << "released in run mode: the bare input length";
}

TEST_F(Locomotion, FootstepsOnlyWhileRunningWithInput) {
    Start();
    engine::input::SetScriptedAxes(1, 0);
    w.Seconds(0.5);
    EXPECT_FALSE(FootstepsOn()) << "walking never switches them on";
    Run();
    w.Seconds(0.1);
    EXPECT_TRUE(FootstepsOn());
    EXPECT_TRUE(player().footSteps[1]->activeSelf());
    engine::input::SetScriptedAxes(0, 0);
    w.Seconds(0.1);
    EXPECT_FALSE(FootstepsOn());
}

TEST_F(Locomotion, InputOfExactlyTheThresholdCountsAsStandingStill) {
    Start();
    Run();
    // A second direction is set first so that the player is really running and has turned towards
    // 90 degrees; the checks below then have something to lose.
    engine::input::SetScriptedAxes(1, 0);
    w.Seconds(0.3);
    ASSERT_TRUE(FootstepsOn());
    const float yaw = Yaw(player().transform());
    engine::input::SetScriptedAxes(0, 0.05f);  // would turn to 0 degrees if it counted as moving
    w.Seconds(0.1);
    EXPECT_FALSE(FootstepsOn());
    EXPECT_NEAR(Yaw(player().transform()), yaw, 1e-3);
    // If 0.05 counted as moving, run mode would give 6 * 0.05 = 0.3 m/s, which is above this
    // limit.
    EXPECT_LT(player().rb->velocity().Length(), 0.2f);
    EXPECT_FLOAT_EQ(anim().GetFloat("Locomotion"), 0.05f);
}

TEST_F(Locomotion, TurningFrom350To10GoesThroughZero) {
    Start();
    player().transform().SetRotation(engine::Quat::Euler(0, 350, 0));
    // Sine and cosine of 10 degrees make an input of length 1 that points at heading 10, so only
    // the direction of the turn is in question.
    const float h = std::sin(10 * engine::kDeg2Rad), v = std::cos(10 * engine::kDeg2Rad);
    engine::input::SetScriptedAxes(h, v);
    // Every frame is checked, not just the last: a turn the long way round would also end at 10
    // but would pass through headings such as 180. The two ranges joined by "or" describe the 20
    // degree arc across the wrap at 360, and they leave no room for overshoot.
    for (int f = 0; f < 45; ++f) {
        w.Frames(1);
        float yaw = Yaw(player().transform());
        ASSERT_TRUE(yaw >= 349.99f || yaw <= 10.01f) << "frame " << f << ": yaw " << yaw;
    }
    EXPECT_NEAR(Yaw(player().transform()), 10, 0.05);
}

TEST_F(Locomotion, TheTurnIsACriticallyDampedSmoothing) {
    Start();
    player().transform().SetRotation(engine::Quat::Euler(0, 0, 0));
    engine::input::SetScriptedAxes(1, 0);  // target 90 degrees
    // One physics step of 0.02 s from rest, smooth time 0.05 s.
    const double omega = 2 / 0.05, x = omega * 0.02, e = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    // c is the start minus the target, 0 - 90 = -90. With omega = 40 and x = 0.8, e is about 0.449
    // and t = 40 * -90 * 0.02 = -72, so the heading after one step is 90 - 162 * 0.449, about 17.3
    // degrees. The speed kept for the next step is 2880 * 0.449, about 1293 degrees per second.
    const double c = -90, t = (0 + omega * c) * 0.02;
    const double expected = 90 + (c + t) * e;
    // Frames and physics steps need not line up, so frames are run until the heading first
    // changes. That stops right after the first step, which is the one the formula above
    // describes.
    float before = Yaw(player().transform());
    while (std::fabs(Yaw(player().transform()) - before) < 1e-4f) w.Frames(1);
    EXPECT_NEAR(Yaw(player().transform()), expected, 0.05);
    EXPECT_NEAR(PlayerTestAccess::SmoothSpeed(player()), (0 - omega * t) * e, 0.5);
}
