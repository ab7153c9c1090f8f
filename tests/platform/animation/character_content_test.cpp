// The shipped character controllers, played the way the game drives them: parameter types as the
// game's code sets them, the two ruin throws with their blow, watching poses, the catch, the
// punches, the shrug and the drive.
#include <gtest/gtest.h>

#include <memory>

#include "platform/animation/animator.h"
#include "platform/animation/clip_player.h"
#include "platform/base/log.h"
#include "support/case_name.h"

using namespace engine;

namespace {

// Loads the controllers and the clip table under content/animation and plays them at a fixed 60
// frames per second, with parameters set in the order the game would set them. Driver is the clock
// for most of the tests: it steps the animator, records the time of each blow and clears "Ruin" in
// answer. The tests set parameters, run for a while and then read the state, allowing enough time
// for cross-fades to end, because the current state's name changes only then. They check the data
// in the content as much as the animator that plays it.
constexpr float kFrame = 1.0f / 60.0f;

// The path starts from the source directory given by the build, so the tests do not depend on the
// working directory they are started from.
std::string ContentPath(const char* file) { return std::string(HAVOC_SOURCE_DIR) + "/content/animation/" + file; }

// Treats warnings as failures as well as errors, and shows the first of either. The checks are
// EXPECT because ASSERT returns without a value and cannot be used in a function that returns one;
// after a failed load the test therefore carries on with whatever was read.
std::shared_ptr<const AnimatorController> Load(const char* file) {
    AnimatorControllerLoad load = LoadAnimatorController(ContentPath(file));
    EXPECT_TRUE(load.Ok()) << (load.errors.empty() ? "" : load.errors.front());
    EXPECT_TRUE(load.warnings.empty()) << (load.warnings.empty() ? "" : load.warnings.front());
    return std::make_shared<const AnimatorController>(std::move(load.controller));
}

// Plays `seconds` at 60 frames per second, answering the blow like the player does (it clears
// "Ruin"), and records the clock of every blow.
struct Driver {
    // A reference, so that the test and the driver act on the same animator. The animator must be
    // declared first and outlive the driver.
    AnimatorPlayback& animator;
    float clock = 0;
    std::vector<float> blows;

    void Run(float seconds) {
        // Rounds to the nearest frame. Division by kFrame can come out just under a whole number,
        // and plain truncation would then lose a frame; a run of kFrame itself has to give exactly
        // one.
        int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            animator.Update(kFrame);
            // The clock moves before the events are read, so a blow is stamped with the end of the
            // frame that produced it.
            clock += kFrame;
            for (const AnimationEvent& e : animator.Events()) {
                if (e.operation != "RuinPainting") continue;
                blows.push_back(clock);
                animator.SetBool("Ruin", false);
            }
        }
    }
};

class CharacterContent : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
    }
};

struct ParamCase {
    const char* file;
    const char* name;
    AnimatorParameterType type;
};

class ContentParameters : public CharacterContent, public ::testing::WithParamInterface<ParamCase> {};

// A setter of the wrong type is ignored with no more than a warning, so a mismatch between content
// and game would quietly stop an animation from playing. This check makes it a test failure.
TEST_P(ContentParameters, HaveTheTypeTheGameSetsThemWith) {
    const ParamCase& pc = GetParam();
    auto controller = Load(pc.file);
    const AnimatorParameter* found = nullptr;
    for (const AnimatorParameter& p : controller->parameters)
        if (p.name == pc.name) found = &p;
    // Stops here when the name is absent, since the next line reads through the pointer.
    ASSERT_NE(found, nullptr) << pc.name;
    EXPECT_EQ(found->type, pc.type) << pc.name;
}

using T = AnimatorParameterType;
INSTANTIATE_TEST_SUITE_P(
    Table, ContentParameters,
    ::testing::Values(ParamCase{"character.json", "Locomotion", T::Float}, ParamCase{"character.json", "Left", T::Bool},
                      ParamCase{"character.json", "Ruin", T::Bool}, ParamCase{"character.json", "Catched", T::Bool},
                      ParamCase{"character.json", "Attack", T::Bool}, ParamCase{"character.json", "Loss", T::Trigger},
                      ParamCase{"character.json", "Watching", T::Bool}, ParamCase{"character.json", "Random", T::Int},
                      ParamCase{"character.json", "Drive", T::Trigger},
                      ParamCase{"prankster.json", "Locomotion", T::Float}, ParamCase{"prankster.json", "Left", T::Bool},
                      ParamCase{"prankster.json", "Ruin", T::Bool}, ParamCase{"prankster.json", "Catched", T::Bool},
                      ParamCase{"prankster.json", "Watching", T::Bool},
                      ParamCase{"prankster.json", "Drive", T::Trigger}),
    [](const auto& info) { return havoc_test::CaseName(info.param.file, info.param.name); });

struct RuinCase {
    const char* file;
    bool left;
    const char* state;
};

class RuinThrow : public CharacterContent, public ::testing::WithParamInterface<RuinCase> {};

// Follows a whole throw: from running to a stop, into the variant chosen by "Left", through the
// blow and back. The last two seconds show that clearing "Ruin" at the blow is enough to prevent a
// second throw.
TEST_P(RuinThrow, BlowsOnceAtTheThrowAndReturnsToLocomotion) {
    const RuinCase& rc = GetParam();
    AnimatorPlayback a(Load(rc.file));
    Driver d{a};
    a.SetFloat("Locomotion", 1.0f);
    d.Run(0.5f);
    // The first act: frozen ("Locomotion" 0), a variant picked by "Left", then "Ruin".
    a.SetFloat("Locomotion", 0.0f);
    a.SetBool("Left", rc.left);
    a.SetBool("Ruin", true);
    float start = d.clock;
    // A single frame starts the transition. The throw is still fading in, so it is found as the
    // next state and not yet as the current one.
    d.Run(kFrame);
    EXPECT_EQ(a.NextStateName(), rc.state);
    d.Run(1.5f);
    ASSERT_EQ(d.blows.size(), 1u);
    // One frame is spent entering the throw, after which the blow is due 0.45 s into it, about 28
    // frames from the start. The tolerance of one and a half frames allows for the blow falling
    // between two frames.
    EXPECT_NEAR(d.blows[0] - start, 0.45f + kFrame, 1.5f * kFrame);
    EXPECT_FALSE(a.GetBool("Ruin"));
    EXPECT_EQ(a.CurrentStateName(), "Locomotion");
    EXPECT_FALSE(a.IsInTransition());
    d.Run(2.0f);
    EXPECT_EQ(d.blows.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RuinThrow,
    ::testing::Values(RuinCase{"character.json", true, "Ruin Left"}, RuinCase{"character.json", false, "Ruin Right"},
                      RuinCase{"prankster.json", true, "Ruin Left"}, RuinCase{"prankster.json", false, "Ruin Right"}),
    [](const auto& info) { return havoc_test::CaseName(info.param.file, info.param.left ? "left" : "right"); });

TEST_F(CharacterContent, ThrowLeftWithoutItsBlowComesBackWhileRuinStaysSet) {
    // If nothing answers the blow, "Ruin" stays set and the throw repeats: the content relies on
    // the game clearing it at the blow.
    AnimatorPlayback a(Load("prankster.json"));
    a.SetBool("Ruin", true);
    int entries = 0;
    std::string_view last;
    for (int i = 0; i < 180; ++i) {
        a.Update(kFrame);
        // During a fade the incoming state counts, so an entry is noted when the throw starts and
        // not when its fade ends. A repeat is counted only if another name came in between.
        std::string_view now = a.IsInTransition() ? a.NextStateName() : a.CurrentStateName();
        // "Left" is never set here, so the right-hand variant is the one that plays. The name kept
        // from the last frame starts empty, which lets the first throw count.
        if (now == "Ruin Right" && last != "Ruin Right") ++entries;
        last = now;
    }
    EXPECT_EQ(entries, 3);  // 3 s of 1.2 s throws
}

class WatchPose : public CharacterContent, public ::testing::WithParamInterface<int> {};

// "Random" is set before "Watching", so the choice is already in place when watching begins. Half
// a second is enough for the fade into the pose, and another half for the way back to walking.
TEST_P(WatchPose, RandomPicksThePoseWhileWatching) {
    const int k = GetParam();
    AnimatorPlayback a(Load("character.json"));
    Driver d{a};
    a.SetFloat("Locomotion", 0.5f);  // walking to the waypoint
    d.Run(1.0f);
    a.SetFloat("Locomotion", 0.0f);  // arrived: Idle, a new "Random", watching
    a.SetInt("Random", k);
    a.SetBool("Watching", true);
    d.Run(0.5f);
    EXPECT_EQ(a.CurrentStateName(), "Watch " + std::to_string(k));
    d.Run(5.0f);
    EXPECT_EQ(a.CurrentStateName(), "Watch " + std::to_string(k));  // the pose loops
    a.SetBool("Watching", false);
    a.SetFloat("Locomotion", 0.5f);
    d.Run(0.5f);
    EXPECT_EQ(a.CurrentStateName(), "Locomotion");
}

INSTANTIATE_TEST_SUITE_P(Poses, WatchPose, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return havoc_test::CaseName("pose", info.param); });

// This controller has a single pose named "Watch", without a number, so nothing has to choose one
// before "Watching" is set.
TEST_F(CharacterContent, PlayerInTheLiftWatchesWithoutARandomPose) {
    AnimatorPlayback a(Load("prankster.json"));
    Driver d{a};
    a.SetBool("Watching", true);
    d.Run(0.5f);
    EXPECT_EQ(a.CurrentStateName(), "Watch");
    // The guards' controller reaches a pose too, from the default "Random" of 1.
    AnimatorPlayback g(Load("character.json"));
    Driver gd{g};
    g.SetBool("Watching", true);
    gd.Run(0.5f);
    EXPECT_EQ(g.CurrentStateName(), "Watch 1");
}

struct CatchCase {
    const char* file;
    const char* before;  // how the character is busy when caught
};

class Catch : public CharacterContent, public ::testing::WithParamInterface<CatchCase> {};

// The cases interrupt different activities after 0.3 s. For the throw this is before its blow at
// about 0.45 s, so "Ruin" is still set when the catch comes, and the catch must win over it.
// "Catched" stays on for the three seconds after.
TEST_P(Catch, KnocksDownFromAnyStateAndStaysDown) {
    const CatchCase& cc = GetParam();
    AnimatorPlayback a(Load(cc.file));
    Driver d{a};
    // Held as a string so that the comparisons below look at the text; comparing two plain char
    // pointers would compare addresses.
    std::string before = cc.before;
    if (before == "Running") a.SetFloat("Locomotion", 2.0f);
    if (before == "Ruin") a.SetBool("Ruin", true);
    if (before == "Watching") a.SetBool("Watching", true);
    d.Run(0.3f);
    a.SetBool("Catched", true);
    d.Run(0.3f);
    EXPECT_EQ(a.CurrentStateName(), "Caught");
    d.Run(3.0f);
    EXPECT_EQ(a.CurrentStateName(), "Caught");
    EXPECT_FALSE(a.IsInTransition());
}

INSTANTIATE_TEST_SUITE_P(States, Catch,
                         ::testing::Values(CatchCase{"prankster.json", "Running"}, CatchCase{"prankster.json", "Ruin"},
                                           CatchCase{"prankster.json", "Watching"},
                                           CatchCase{"character.json", "Running"}),
                         [](const auto& info) { return havoc_test::CaseName(info.param.file, info.param.before); });

// Normalized time keeps counting through the loops, so its growth is the number of punches: 2 s /
// 0.4 s = 5. Taking the difference from t0 leaves out the time already played while the attack
// faded in.
TEST_F(CharacterContent, GuardPunchesEveryPointFourSecondsWhileAttacking) {
    AnimatorPlayback a(Load("character.json"));
    Driver d{a};
    a.SetFloat("Locomotion", 1.0f);  // the catch writes Running, then "Attack"
    a.SetBool("Attack", true);
    d.Run(0.2f);
    ASSERT_EQ(a.CurrentStateName(), "Attack");
    float t0 = a.CurrentNormalizedTime();
    d.Run(2.0f);
    EXPECT_NEAR(a.CurrentNormalizedTime() - t0, 5.0f, 0.05f);  // 2 s of 0.4 s punches
    EXPECT_EQ(a.CurrentStateName(), "Attack");
}

// The trigger is consumed on entry, so the shrug cannot start again once it has gone back to
// Locomotion. The final two seconds confirm that it stays there.
TEST_F(CharacterContent, LossShrugsOnceThenStands) {
    AnimatorPlayback a(Load("character.json"));
    Driver d{a};
    a.SetFloat("Locomotion", 1.0f);
    d.Run(0.5f);
    a.SetFloat("Locomotion", 0.0f);  // LoosePlayer: Idle, then the trigger
    a.SetTrigger("Loss");
    d.Run(0.2f);
    EXPECT_EQ(a.CurrentStateName(), "Loss");
    EXPECT_FALSE(a.IsTriggerSet("Loss"));
    d.Run(2.0f);
    EXPECT_EQ(a.CurrentStateName(), "Locomotion");
    d.Run(2.0f);
    EXPECT_EQ(a.CurrentStateName(), "Locomotion");
}

// The trigger is used up at once and the speed parameter still says running, yet the state must
// hold: nothing in the controller may lead back out of Drive under these values.
TEST_F(CharacterContent, DriveSitsThePlayerForGood) {
    AnimatorPlayback a(Load("prankster.json"));
    Driver d{a};
    a.SetFloat("Locomotion", 2.0f);
    d.Run(0.3f);
    a.SetTrigger("Drive");
    d.Run(0.3f);
    EXPECT_EQ(a.CurrentStateName(), "Drive");
    d.Run(5.0f);
    EXPECT_EQ(a.CurrentStateName(), "Drive");
}

struct LocoCase {
    const char* file;
    float locomotion;
    const char* clip;
};

class LocomotionBlend : public CharacterContent, public ::testing::WithParamInterface<LocoCase> {};

// The game's fixed speed levels must fall on a blend threshold, or beyond the last one, so that
// one clip gets the full weight. A level between two thresholds would give two samples and fail
// the size check. The two files use different scales: 1 is Run for one and Walk for the other.
TEST_P(LocomotionBlend, LevelsPoseOneClip) {
    const LocoCase& lc = GetParam();
    AnimatorPlayback a(Load(lc.file));
    a.SetFloat("Locomotion", lc.locomotion);
    a.Update(kFrame);
    std::vector<PoseSample> pose = a.SamplePose();
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_EQ(pose[0].clip, lc.clip);
    EXPECT_EQ(pose[0].state, "Locomotion");
    EXPECT_FLOAT_EQ(pose[0].weight, 1.0f);
}

// Characters get AnimStat / 10; the player gets the input length plus its run mode.
INSTANTIATE_TEST_SUITE_P(
    Levels, LocomotionBlend,
    ::testing::Values(LocoCase{"character.json", 0.0f, "Idle"}, LocoCase{"character.json", 0.5f, "Walk"},
                      LocoCase{"character.json", 1.0f, "Run"}, LocoCase{"prankster.json", 0.0f, "Idle"},
                      LocoCase{"prankster.json", 1.0f, "Walk"}, LocoCase{"prankster.json", 2.0f, "Run"},
                      LocoCase{"prankster.json", 2.41f, "Run"}),
    [](const auto& info) { return havoc_test::CaseName(info.param.file, "locomotion", info.param.locomotion); });

// The speed is set for the clip by name before Play, and the clip starts with it. The 10 s step
// then adds 25 s of clip time, more than six loops of 4 s, so a clip that did not loop would have
// stopped.
TEST_F(CharacterContent, SprayRigClipRunsAtTwoAndAHalf) {
    ClipPlayerLoad load = LoadClipTable(ContentPath("spray_rig.json"));
    ASSERT_TRUE(load.Ok());
    ClipPlayback rig(load.clips);
    rig.SetSpeed("Spray 1", 2.5f);
    rig.Play("Spray 1");
    rig.Update(0.2f);
    EXPECT_TRUE(rig.IsPlaying("Spray 1"));
    EXPECT_NEAR(rig.NormalizedTime(), 0.125f, 1e-5);  // 0.2 s x 2.5 of a 4 s clip
    rig.Update(10.0f);
    EXPECT_TRUE(rig.IsPlaying("Spray 1"));  // loops while the player sprays
}

// The spraying motion sweeps the jet across the car: well to both sides and up and down.
TEST_F(CharacterContent, SprayRigSweepsTheJetSideToSideAndUpAndDown) {
    ClipPlayerLoad load = LoadClipTable(ContentPath("spray_rig.json"));
    ASSERT_TRUE(load.Ok());
    ASSERT_EQ(load.clips.size(), 1u);
    const ClipDef& clip = load.clips[0];
    ASSERT_EQ(clip.tracks.size(), 1u);
    EXPECT_EQ(clip.tracks[0].path, "SprayJet");
    // The limits start far outside any real angle and the wrong way round, so the first sample
    // replaces all four.
    float yaw0 = 1e9f, yaw1 = -1e9f, pitch0 = 1e9f, pitch1 = -1e9f;
    // Takes 400 even samples over one loop and stops short of the full length, where a looping
    // clip is back at its start.
    for (int i = 0; i < 400; ++i) {
        Vec3 e = SampleTrack(clip.tracks[0], clip.length * float(i) / 400, clip.length, clip.loop);
        yaw0 = std::min(yaw0, e.y), yaw1 = std::max(yaw1, e.y);
        pitch0 = std::min(pitch0, e.x), pitch1 = std::max(pitch1, e.x);
    }
    EXPECT_LT(yaw0, -20);
    EXPECT_GT(yaw1, 20);
    // Pitch is judged by its range alone, since the jet may be aimed above or below level. Yaw has
    // to pass 20 on both sides of zero.
    EXPECT_GT(pitch1 - pitch0, 12);
}

}  // namespace
