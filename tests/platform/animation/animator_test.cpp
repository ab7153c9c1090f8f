// The animator's state machine: event timing, transitions and their conditions, cross-fades,
// blends, parameters and the safety of bad calls. Controllers are built in code here; the shipped
// character content has its own test.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/animator.h"
#include "platform/base/log.h"
#include "support/case_name.h"

using namespace engine;

namespace {

// Builds small controllers out of literal states, events and transitions, plays them with
// AnimatorPlayback and checks what comes out. The factory functions fill the definition structs,
// so a test names just the values it cares about. A typical test constructs the playback, sets
// parameters, calls Update with a chosen frame time and then reads state names, normalized times,
// events or poses. The event list belongs to the latest Update, so tests that step many times must
// add up counts after each step. The log is silenced and its once-only memory cleared before each
// test, which the tests that count warnings depend on.
AnimationEventDef Event(float time, std::string op, bool seconds = false) {
    AnimationEventDef e;
    e.time = time;
    // Without this flag the time is a fraction of the clip, so 0.5 means half-way whatever the
    // length; with it, 0.5 in a 2 s clip becomes 0.25.
    e.timeInSeconds = seconds;
    e.operation = std::move(op);
    return e;
}

// One name serves as both the state and its clip, so tests can look for either with the same
// string. The length is given here, which means no clip table is needed.
AnimatorStateDef State(std::string name, float length, bool loop = false, std::vector<AnimationEventDef> events = {}) {
    AnimatorStateDef s;
    s.name = name;
    // Both fields take a copy of the name; moving it into the first would leave nothing dependable
    // for this one.
    s.clip = name;
    s.length = length;
    s.loop = loop;
    s.events = std::move(events);
    return s;
}

AnimatorParameter Param(std::string name, AnimatorParameterType type) {
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    return p;
}

// The threshold matters to the comparing modes. For bool and trigger conditions it can stay at its
// default of 0.
AnimatorCondition When(std::string parameter, AnimatorConditionMode mode, float threshold = 0) {
    return {std::move(parameter), mode, threshold};
}

// A negative exit time stands for none, so the transition depends on its conditions alone. Zero
// counts as a real exit time. A duration of 0 switches states at once, while a positive one starts
// a cross-fade of that many seconds.
AnimatorTransitionDef Transition(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                                 float exitTime = -1, float duration = 0) {
    AnimatorTransitionDef t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.hasExitTime = exitTime >= 0;
    // With no exit time the field still gets an ordinary value, 1, so the -1 marker never reaches
    // the animator; the flag above tells the two cases apart.
    t.exitTime = exitTime >= 0 ? exitTime : 1;
    t.duration = duration;
    return t;
}

// Counts matches in the event list of the last Update by adding the comparison result, 0 or 1, per
// event. Call it once after each Update, or events of the steps between are missed.
int CountEvents(const AnimatorPlayback& a, std::string_view op) {
    int n = 0;
    for (const AnimationEvent& e : a.Events()) n += e.operation == op;
    return n;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        // Several tests expect a once-only warning to appear exactly once. Without this reset, a
        // message already logged by an earlier test in the same process could be held back and
        // make the count 0.
        log::ResetOnce();
    }
};

// --- events ---------------------------------------------------------------------------------

class OneShotEvent : public AnimatorTest, public ::testing::WithParamInterface<float> {};

// Steps past the end of a 1.2 s one-shot and on to 3 s, so a second firing while the state holds
// would be caught too. The firing step must bracket 0.45 s: with frames of 0.1 that is the one
// from 0.4 to 0.5.
TEST_P(OneShotEvent, FiresExactlyOnceInTheUpdateThatPassesIt) {
    const float dt = GetParam();
    AnimatorController c;
    c.states.push_back(State("Throw", 1.2f, false, {Event(0.45f, "RuinPainting", true)}));
    AnimatorPlayback a(c);
    int fired = 0;
    double elapsed = 0;
    for (int i = 0; elapsed < 3.0; ++i) {
        double before = elapsed;
        a.Update(dt);
        elapsed += dt;
        int n = CountEvents(a, "RuinPainting");
        if (n > 0) {
            // The slack of 1e-4 covers the difference between this double clock and the float time
            // inside the animator, which can drift apart over thousands of small steps.
            EXPECT_LE(before, 0.45 + 1e-4) << "fired late";
            EXPECT_GE(elapsed, 0.45 - 1e-4) << "fired early";
        }
        fired += n;
    }
    EXPECT_EQ(fired, 1);
}

// The values include a frame that lands right on the event (0.45), one just beyond it (0.5) and
// one that jumps over the whole clip in a single Update (5.0).
INSTANTIATE_TEST_SUITE_P(FrameTimes, OneShotEvent,
                         ::testing::Values(0.001f, 0.0111f, 0.02f, 0.1f, 0.3f, 0.45f, 0.5f, 1.0f, 5.0f),
                         [](const auto& info) { return havoc_test::CaseName("frame", info.param, "s"); });

// The product of the two fields is the time played, from which the test works out how many events
// to expect.
struct LoopCase {
    float dt;
    int steps;
};

class LoopingEvent : public AnimatorTest, public ::testing::WithParamInterface<LoopCase> {};

// The event sits in the middle of a 1 s loop, so it is due at 0.5, 1.5, 2.5 and so on. Large
// frames must deliver several in one Update: four steps of 3 s need twelve events, three per step.
TEST_P(LoopingEvent, FiresOncePerLoopWhateverTheFrameTime) {
    const LoopCase& lc = GetParam();
    AnimatorController c;
    c.states.push_back(State("Walk", 1.0f, true, {Event(0.5f, "Step")}));
    AnimatorPlayback a(c);
    int fired = 0;
    for (int i = 0; i < lc.steps; ++i) {
        a.Update(lc.dt);
        fired += CountEvents(a, "Step");
    }
    double total = static_cast<double>(lc.dt) * lc.steps;
    // Counts the due times up to the total. For 9.8 s this is floor(9.3) + 1 = 10. For 0.3 s it is
    // floor(-0.2) + 1 = 0, which needs floor: a plain cast would round -0.2 to 0 and expect one
    // event.
    int expected = static_cast<int>(std::floor(total - 0.5)) + 1;
    EXPECT_EQ(fired, expected) << "over " << total << " s";
}

// The totals end well away from a due time, at 10 s between 9.5 and 10.5 for instance, so rounding
// in the summed frame times cannot change the count. The last case stops before the first event.
INSTANTIATE_TEST_SUITE_P(FrameTimes, LoopingEvent,
                         ::testing::Values(LoopCase{0.01f, 1000}, LoopCase{0.1f, 100}, LoopCase{0.25f, 40},
                                           LoopCase{0.7f, 14}, LoopCase{1.0f, 10}, LoopCase{3.0f, 4},
                                           LoopCase{0.3f, 1}),
                         [](const auto& info) { return havoc_test::CaseName("frame", info.param.dt, "s"); });

TEST_F(AnimatorTest, EventsOfOneUpdateComeInTimeOrder) {
    AnimatorController c;
    // Listed out of order on purpose: the animator sorts them.
    c.states.push_back(State("Walk", 1.0f, true, {Event(0.7f, "Right"), Event(0.2f, "Left")}));
    AnimatorPlayback a(c);
    // Two and a half loops in one step cross 0.2, 0.7, 1.2, 1.7 and 2.2, which gives the five
    // names in the order checked below.
    a.Update(2.5f);
    std::vector<std::string> ops;
    for (const AnimationEvent& e : a.Events()) ops.push_back(e.operation);
    EXPECT_EQ(ops, (std::vector<std::string>{"Left", "Right", "Left", "Right", "Left"}));
    EXPECT_EQ(a.Events()[0].state, "Walk");
    // The reported time is the event's place within the loop, as a fraction of the clip, not the
    // time since the state began.
    EXPECT_FLOAT_EQ(a.Events()[0].time, 0.2f);
}

// An event at 0 has no moment before it to be crossed from, so entry has to count as reaching it.
// The second Update(0) proves that standing still at 0 does not fire it again.
TEST_F(AnimatorTest, EventAtTimeZeroFiresOnEntryAndEachLoop) {
    AnimatorController c;
    c.states.push_back(State("Walk", 1.0f, true, {Event(0.0f, "Start")}));
    AnimatorPlayback a(c);
    a.Update(0);
    EXPECT_EQ(CountEvents(a, "Start"), 1);
    a.Update(0);
    EXPECT_EQ(CountEvents(a, "Start"), 0);
    int fired = 0;
    // Stopping at 2.5 rather than at a whole loop keeps the sum of 25 rounded steps from adding or
    // losing a start.
    for (int i = 0; i < 25; ++i) {  // 2.5 loops: the starts of loops 2 and 3
        a.Update(0.1f);
        fired += CountEvents(a, "Start");
    }
    EXPECT_EQ(fired, 2);
}

// The event lies on the very last point of the clip. The run goes on to five times the clip
// length, so an animator that clamped its time to 1 and tested the end again on later updates
// would fire more than once.
TEST_F(AnimatorTest, EventAtTheEndOfAOneShotFiresOnceWhileTheStateHolds) {
    AnimatorController c;
    c.states.push_back(State("Fall", 1.0f, false, {Event(1.0f, "Landed")}));
    AnimatorPlayback a(c);
    int fired = 0;
    for (int i = 0; i < 50; ++i) {
        a.Update(0.1f);
        fired += CountEvents(a, "Landed");
    }
    EXPECT_EQ(fired, 1);
    EXPECT_GT(a.CurrentNormalizedTime(), 1.0f);  // the state holds and keeps counting
    ASSERT_EQ(a.SamplePose().size(), 1u);
    EXPECT_FLOAT_EQ(a.SamplePose()[0].normalizedTime, 1.0f);  // but poses at its last frame
}

// Two events with different parameter kinds are crossed in one Update, so the test also shows that
// the second does not inherit or overwrite the payload of the first.
TEST_F(AnimatorTest, EventCarriesItsParameter) {
    AnimatorController c;
    AnimationEventDef e = Event(0.5f, "Say");
    e.parameterKind = AnimationEventParameter::String;
    e.stringParameter = "hello";
    AnimationEventDef f = Event(0.6f, "Push");
    f.parameterKind = AnimationEventParameter::Float;
    f.floatParameter = 2.5f;
    c.states.push_back(State("A", 1.0f, false, {e, f}));
    AnimatorPlayback a(c);
    a.Update(1.0f);
    ASSERT_EQ(a.Events().size(), 2u);
    EXPECT_EQ(a.Events()[0].parameterKind, AnimationEventParameter::String);
    EXPECT_EQ(a.Events()[0].stringParameter, "hello");
    EXPECT_EQ(a.Events()[1].parameterKind, AnimationEventParameter::Float);
    EXPECT_FLOAT_EQ(a.Events()[1].floatParameter, 2.5f);
}

// Here the event belongs to the clip and not to the state, and the state names the clip without
// giving a length of its own. Both the events and the 2 s length must be found through the clip's
// name.
TEST_F(AnimatorTest, ClipTableEventsFireInStatesThatPlayTheClip) {
    AnimatorController c;
    AnimationClipDef clip;
    clip.name = "Throw";
    clip.length = 2.0f;
    clip.events.push_back(Event(0.5f, "Blow", true));
    c.clips.push_back(clip);
    AnimatorStateDef s;
    s.name = "Ruin";
    s.clip = "Throw";  // length from the table
    c.states.push_back(s);
    AnimatorPlayback a(c);
    a.Update(0.2f);
    EXPECT_EQ(CountEvents(a, "Blow"), 0);
    // The total is now 0.51 s, just past the event at 0.5 s. The first step ended at 0.2 s, well
    // short of it.
    a.Update(0.31f);
    ASSERT_EQ(CountEvents(a, "Blow"), 1);
    EXPECT_FLOAT_EQ(a.Events()[0].time, 0.25f);  // 0.5 s of a 2 s clip
}

// One Update may walk through at most 64 loops for events, which bounds the work and the size of
// the list after a huge frame time. With one event per loop the cap shows directly as 64 ticks.
TEST_F(AnimatorTest, HugeJumpOnAShortLoopIsCappedAndLoggedOnce) {
    LogCapture capture;
    AnimatorController c;
    c.name = "jumpy";
    c.states.push_back(State("Spin", 0.1f, true, {Event(0.5f, "Tick")}));
    AnimatorPlayback a(c);
    a.Update(1000.0f);  // 10000 loops
    EXPECT_EQ(CountEvents(a, "Tick"), 64);
    a.Update(1000.0f);
    // The second jump exceeds the cap as well, so a count of 1 shows that the warning is not
    // repeated.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "more than 64 loops"), 1);
}

// --- transitions ------------------------------------------------------------------------------

AnimatorController IdleThrow() {
    // A looping Idle leads to a one-shot Throw on the trigger, and Throw goes back by itself: its
    // return has no conditions, just an exit time at the end of the clip. Both switches are
    // immediate because no duration is given.
    AnimatorController c;
    c.parameters = {Param("Go", AnimatorParameterType::Trigger)};
    c.states = {State("Idle", 1.0f, true), State("Throw", 1.0f)};
    c.transitions = {Transition("Idle", "Throw", {When("Go", AnimatorConditionMode::Trigger)}),
                     Transition("Throw", "Idle", {}, 1.0f)};
    return c;
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
    AnimatorPlayback a(IdleThrow());
    a.SetTrigger("Go");
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    // The transition is taken in this step and Throw starts at 0, so its full second still lies
    // ahead.
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Throw");
    EXPECT_FALSE(a.IsTriggerSet("Go"));
    // Ten steps would make up the 1 s clip exactly; the eleventh makes sure rounding does not
    // leave the time just short of the exit.
    for (int i = 0; i < 11; ++i) a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");  // back after the exit time, not thrown again
    for (int i = 0; i < 5; ++i) a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

// A set trigger is a stored flag, not a message for the current frame. It outlives updates and
// state changes until a transition uses it or ResetTrigger clears it, so a late or unneeded
// SetTrigger can take effect much later.
TEST_F(AnimatorTest, TriggerSetWhereNothingUsesItWaitsUntilConsumedOrReset) {
    AnimatorPlayback a(IdleThrow());
    a.SetTrigger("Go");
    a.Update(0.1f);
    ASSERT_EQ(a.CurrentStateName(), "Throw");
    a.SetTrigger("Go");  // Throw has no transition on Go
    a.Update(0.5f);
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    // Throw is now at 1.1 s, past its exit. The trigger is not used in the same step, because an
    // Update takes one transition at most.
    a.Update(0.6f);  // exit to Idle...
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.Update(0.1f);  // ...where the waiting trigger throws again
    EXPECT_EQ(a.CurrentStateName(), "Throw");

    a.Update(1.1f);
    ASSERT_EQ(a.CurrentStateName(), "Idle");
    a.SetTrigger("Go");
    a.ResetTrigger("Go");
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

struct ConditionCase {
    const char* label;
    AnimatorParameterType type;
    AnimatorConditionMode mode;
    float threshold;
    float value;  // set as float, int (rounded) or bool (non-zero)
    bool taken;
};

class Conditions : public AnimatorTest, public ::testing::WithParamInterface<ConditionCase> {};

// Runs one condition on an otherwise free transition from A to B. The switch has no duration, so
// the state name right after the single Update tells whether the condition held.
TEST_P(Conditions, DecideTheTransition) {
    const ConditionCase& cc = GetParam();
    AnimatorController c;
    c.parameters = {Param("P", cc.type)};
    c.states = {State("A", 1.0f, true), State("B", 1.0f, true)};
    c.transitions = {Transition("A", "B", {When("P", cc.mode, cc.threshold)})};
    AnimatorPlayback a(c);
    // The setter must match the declared type, since a setter of another type is ignored and the
    // case would then test the default value.
    switch (cc.type) {
        case AnimatorParameterType::Float: a.SetFloat("P", cc.value); break;
        case AnimatorParameterType::Int: a.SetInt("P", static_cast<int>(cc.value)); break;
        case AnimatorParameterType::Bool: a.SetBool("P", cc.value != 0); break;
        case AnimatorParameterType::Trigger:
            // There is no way to set a trigger to false, so the unset case simply leaves it alone.
            if (cc.value != 0) a.SetTrigger("P");
            break;
    }
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), cc.taken ? "B" : "A");
}

using T = AnimatorParameterType;
using M = AnimatorConditionMode;
INSTANTIATE_TEST_SUITE_P(
    Table, Conditions,
    ::testing::Values(ConditionCase{"float_greater_equal_is_not", T::Float, M::Greater, 0.5f, 0.5f, false},
                      ConditionCase{"float_greater_above", T::Float, M::Greater, 0.5f, 0.51f, true},
                      ConditionCase{"float_less_below", T::Float, M::Less, 0.5f, 0.49f, true},
                      ConditionCase{"float_less_equal_is_not", T::Float, M::Less, 0.5f, 0.5f, false},
                      ConditionCase{"int_equals", T::Int, M::Equals, 3, 3, true},
                      ConditionCase{"int_equals_other", T::Int, M::Equals, 3, 2, false},
                      ConditionCase{"int_not_equal", T::Int, M::NotEqual, 3, 2, true},
                      ConditionCase{"int_greater", T::Int, M::Greater, 2, 3, true},
                      ConditionCase{"int_greater_equal_is_not", T::Int, M::Greater, 2, 2, false},
                      ConditionCase{"int_less", T::Int, M::Less, 2, 1, true},
                      ConditionCase{"bool_true_set", T::Bool, M::True, 0, 1, true},
                      ConditionCase{"bool_true_unset", T::Bool, M::True, 0, 0, false},
                      ConditionCase{"bool_false_unset", T::Bool, M::False, 0, 0, true},
                      ConditionCase{"bool_false_set", T::Bool, M::False, 0, 1, false},
                      ConditionCase{"trigger_set", T::Trigger, M::Trigger, 0, 1, true},
                      ConditionCase{"trigger_unset", T::Trigger, M::Trigger, 0, 0, false}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.label); });

// The two transitions share "Ruin" and differ in "Left", so one satisfied condition must not be
// enough. Setting "Left" first leaves the state in place; "Ruin" then completes the first
// transition and not the second.
TEST_F(AnimatorTest, AllConditionsOfATransitionMustHold) {
    AnimatorController c;
    c.parameters = {Param("Ruin", T::Bool), Param("Left", T::Bool)};
    c.states = {State("Loco", 1, true), State("Left", 1), State("Right", 1)};
    c.transitions = {Transition("Loco", "Left", {When("Ruin", M::True), When("Left", M::True)}),
                     Transition("Loco", "Right", {When("Ruin", M::True), When("Left", M::False)})};
    AnimatorPlayback a(c);
    a.SetBool("Left", true);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Loco");
    a.SetBool("Ruin", true);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Left");
}

// The three steps put the time at 0.3, 0.8 and 1.3 with the exit at 0.5. In a one-shot the exit
// stays open once passed, even beyond the clip's end, so a condition that comes late is still
// honoured.
TEST_F(AnimatorTest, ExitTimeOfAOneShotWaitsForTheConditionAfterwards) {
    AnimatorController c;
    c.parameters = {Param("Done", T::Bool)};
    c.states = {State("A", 1.0f), State("B", 1.0f, true)};
    c.transitions = {Transition("A", "B", {When("Done", M::True)}, 0.5f)};
    AnimatorPlayback a(c);
    a.SetBool("Done", true);
    a.Update(0.3f);
    EXPECT_EQ(a.CurrentStateName(), "A");  // before the exit time the condition alone is not enough
    a.SetBool("Done", false);
    a.Update(0.5f);
    EXPECT_EQ(a.CurrentStateName(), "A");  // past it, but the condition is off
    a.SetBool("Done", true);
    a.Update(0.5f);
    EXPECT_EQ(a.CurrentStateName(), "B");  // a one-shot offers its exit from then on
}

// In a loop the exit is a point to be crossed, here at 0.5, 1.5 and so on. A condition that turns
// true at 0.7 has to wait for 1.5, unlike in a one-shot, where it would be taken at once.
TEST_F(AnimatorTest, ExitTimeOfALoopIsOfferedOncePerLoop) {
    AnimatorController c;
    c.parameters = {Param("Done", T::Bool)};
    c.states = {State("A", 1.0f, true), State("B", 1.0f, true)};
    c.transitions = {Transition("A", "B", {When("Done", M::True)}, 0.5f)};
    AnimatorPlayback a(c);
    for (int i = 0; i < 7; ++i) a.Update(0.1f);  // t = 0.7: the exit point of loop 1 has gone by
    a.SetBool("Done", true);
    for (int i = 0; i < 7; ++i) {  // up to 1.4
        a.Update(0.1f);
        ASSERT_EQ(a.CurrentStateName(), "A") << "step " << i;
    }
    // This step goes from about 1.4 to 1.55, far enough beyond 1.5 that the rounding of the
    // earlier steps does not matter.
    a.Update(0.15f);  // passes 1.5
    EXPECT_EQ(a.CurrentStateName(), "B");
}

// The bool stays true and would satisfy both transitions, so without the limit one Update would
// run straight through B to C. B starts at exactly 0: the 0.1 s was spent in A and is not carried
// over.
TEST_F(AnimatorTest, OneTransitionPerUpdate) {
    AnimatorController c;
    c.parameters = {Param("Go", T::Bool)};
    c.states = {State("A", 1), State("B", 1), State("C", 1)};
    c.transitions = {Transition("A", "B", {When("Go", M::True)}), Transition("B", "C", {When("Go", M::True)})};
    AnimatorPlayback a(c);
    a.SetBool("Go", true);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "B");
    EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.0f);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "C");
}

// The source name "any" makes the transition available from whatever state is playing, Caught
// included. The flag decides whether it may then restart Caught, and the condition mode follows
// the parameter type so that one builder serves both tests.
AnimatorController WithAnyState(bool canTransitionToSelf, AnimatorParameterType type) {
    AnimatorController c;
    c.parameters = {Param("Catched", type)};
    c.states = {State("Loco", 1.0f, true), State("Caught", 2.0f)};
    AnimatorTransitionDef t = Transition("any", "Caught", {When("Catched", type == T::Bool ? M::True : M::Trigger)});
    t.canTransitionToSelf = canTransitionToSelf;
    c.transitions = {t};
    return c;
}

// The bool stays set after the switch, so the condition holds on each later update. If the
// transition could lead back to its own state, Caught would restart every frame and its time would
// stay at 0.
TEST_F(AnimatorTest, AnyStateBoolDoesNotRestartTheStateItLeadsTo) {
    AnimatorPlayback a(WithAnyState(false, T::Bool));
    a.SetBool("Catched", true);
    a.Update(0.1f);
    ASSERT_EQ(a.CurrentStateName(), "Caught");
    for (int i = 0; i < 10; ++i) a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Caught");
    EXPECT_NEAR(a.CurrentNormalizedTime(), 0.5f, 1e-4);  // 1 s of a 2 s clip: never restarted
}

// Uses a trigger because it is consumed: each set gives one restart. A bool left on would restart
// the state on each update. Time reaches a quarter of the 2 s clip before it returns to 0.
TEST_F(AnimatorTest, AnyStateMayRestartItsStateWhenAllowed) {
    AnimatorPlayback a(WithAnyState(true, T::Trigger));
    a.SetTrigger("Catched");
    a.Update(0.1f);
    ASSERT_EQ(a.CurrentStateName(), "Caught");
    a.Update(0.5f);
    a.SetTrigger("Catched");
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Caught");
    EXPECT_FLOAT_EQ(a.CurrentNormalizedTime(), 0.0f);
}

// During a fade the current state is the one fading out and the next state the one fading in. Just
// the "any" transition may break in then; those of the fading-out state are held back.
TEST_F(AnimatorTest, AnyStateInterruptsACrossFadeButOwnTransitionsWait) {
    AnimatorController c;
    c.parameters = {Param("Go", T::Bool), Param("Next", T::Bool), Param("Hit", T::Bool)};
    c.states = {State("A", 1, true), State("B", 1, true), State("C", 1, true), State("Hit", 1)};
    c.transitions = {Transition("any", "Hit", {When("Hit", M::True)}, -1, 0.2f),
                     Transition("A", "B", {When("Go", M::True)}, -1, 0.5f),
                     Transition("A", "C", {When("Next", M::True)})};
    AnimatorPlayback a(c);
    a.SetBool("Go", true);
    a.Update(0.1f);
    ASSERT_TRUE(a.IsInTransition());
    EXPECT_EQ(a.NextStateName(), "B");
    // This transition has no exit time and no duration, so if it were considered during the fade
    // the next state would no longer be B.
    a.SetBool("Next", true);  // A's own transition: not during the fade
    a.Update(0.1f);
    EXPECT_EQ(a.NextStateName(), "B");
    a.SetBool("Hit", true);
    a.Update(0.1f);
    EXPECT_EQ(a.NextStateName(), "Hit");
    EXPECT_EQ(a.CurrentStateName(), "B");  // the state that was fading in now fades out
}

// Both states keep running during a fade, each with its own clock and events. The incoming state
// starts at 0 when the fade begins, whatever the time of the outgoing one.
TEST_F(AnimatorTest, CrossFadeWeightsAndEventsOfBothStates) {
    AnimatorController c;
    c.parameters = {Param("Go", T::Bool)};
    c.states = {State("A", 1.0f, true, {Event(0.3f, "FromA")}), State("B", 1.0f, true, {Event(0.05f, "FromB")})};
    c.transitions = {Transition("A", "B", {When("Go", M::True)}, -1, 0.2f)};
    AnimatorPlayback a(c);
    a.Update(0.2f);
    a.SetBool("Go", true);
    // A moves to 0.25 and the 0.2 s fade begins with B at 0. The next step takes A to 0.35 and B
    // to 0.1, and the weight of B to 0.1 / 0.2 = 0.5.
    a.Update(0.05f);
    ASSERT_TRUE(a.IsInTransition());
    a.Update(0.1f);  // half-way; A passes 0.3, B passes 0.05
    EXPECT_EQ(CountEvents(a, "FromA"), 1);
    EXPECT_EQ(CountEvents(a, "FromB"), 1);
    std::vector<PoseSample> pose = a.SamplePose();
    ASSERT_EQ(pose.size(), 2u);
    EXPECT_EQ(pose[0].state, "A");
    EXPECT_NEAR(pose[0].weight, 0.5f, 1e-5);
    EXPECT_EQ(pose[1].state, "B");
    EXPECT_NEAR(pose[1].weight, 0.5f, 1e-5);
    EXPECT_NEAR(pose[1].normalizedTime, 0.1f, 1e-5);
    a.Update(0.1f);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.CurrentStateName(), "B");
    ASSERT_EQ(a.SamplePose().size(), 1u);
    EXPECT_FLOAT_EQ(a.SamplePose()[0].weight, 1.0f);
}

// --- blends -----------------------------------------------------------------------------------

AnimatorController Locomotion() {
    // The state has no clip or length of its own; it mixes three motions by a float parameter. A
    // motion lists its clip, length and threshold, so Idle is 2 s at 0, Walk 1 s at 0.5 and Run
    // 0.5 s at 1.
    AnimatorController c;
    c.parameters = {Param("Locomotion", T::Float)};
    AnimatorStateDef s;
    s.name = "Locomotion";
    s.loop = true;
    s.blendParameter = "Locomotion";
    // Out of order on purpose: thresholds decide, not the listing.
    s.motions = {{"Run", 0.5f, 1.0f}, {"Idle", 2.0f, 0.0f}, {"Walk", 1.0f, 0.5f}};
    c.states = {s};
    return c;
}

struct BlendCase {
    float value;
    float idle, walk, run;
};

class Blend : public AnimatorTest, public ::testing::WithParamInterface<BlendCase> {};

// The pose is read without an Update, so the weights must follow the parameter as it stands. Clips
// of zero weight must be absent from the pose, not listed with 0.
TEST_P(Blend, WeightsFollowTheParameter) {
    const BlendCase& bc = GetParam();
    AnimatorPlayback a(Locomotion());
    a.SetFloat("Locomotion", bc.value);
    float idle = 0, walk = 0, run = 0, sum = 0;
    for (const PoseSample& s : a.SamplePose()) {
        EXPECT_GT(s.weight, 0.0f);
        if (s.clip == "Idle") idle = s.weight;
        if (s.clip == "Walk") walk = s.weight;
        if (s.clip == "Run") run = s.weight;
        // The sum takes in clips of any name, so an unexpected extra clip would show up here even
        // though the three checks by name would miss it.
        sum += s.weight;
    }
    EXPECT_NEAR(idle, bc.idle, 1e-5);
    EXPECT_NEAR(walk, bc.walk, 1e-5);
    EXPECT_NEAR(run, bc.run, 1e-5);
    EXPECT_NEAR(sum, 1.0f, 1e-5);
}

// Values beyond the outer thresholds hold the end motion: -1 is all Idle and 2.4 all Run. Between
// two thresholds the weights are linear, so 0.25, half-way from 0 to 0.5, gives half each.
INSTANTIATE_TEST_SUITE_P(Values, Blend,
                         ::testing::Values(BlendCase{-1, 1, 0, 0}, BlendCase{0, 1, 0, 0},
                                           BlendCase{0.25f, 0.5f, 0.5f, 0}, BlendCase{0.5f, 0, 1, 0},
                                           BlendCase{0.75f, 0, 0.5f, 0.5f}, BlendCase{1, 0, 0, 1},
                                           BlendCase{2.4f, 0, 0, 1}),
                         [](const auto& info) { return havoc_test::CaseName("parameter", info.param.value); });

TEST_F(AnimatorTest, BlendAdvancesByTheWeightedClipLength) {
    AnimatorPlayback a(Locomotion());
    a.SetFloat("Locomotion", 0.25f);  // half idle (2 s), half walk (1 s): 1.5 s per loop
    a.Update(0.75f);
    EXPECT_NEAR(a.CurrentNormalizedTime(), 0.5f, 1e-5);
}

// --- parameters and calls ---------------------------------------------------------------------

TEST_F(AnimatorTest, UnknownParameterIsLoggedOnceByNameAndIgnored) {
    LogCapture capture;
    AnimatorController c = IdleThrow();
    c.name = "guard";
    AnimatorPlayback a(c);
    for (int i = 0; i < 5; ++i) a.SetFloat("Locomotoin", 1.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Locomotoin"), 0.0f);
    a.SetBool("Nope", true);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown parameter \"Locomotoin\""), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown parameter \"Nope\""), 1);
    EXPECT_TRUE(capture.Contains("\"guard\""));
    EXPECT_FALSE(a.HasParameter("Locomotoin"));
    EXPECT_TRUE(a.HasParameter("Go"));
}

// A bool set on a trigger must not arm it, so the state stays Idle although the name is right.
TEST_F(AnimatorTest, ParameterOfAnotherTypeIsLoggedOnceAndIgnored) {
    LogCapture capture;
    AnimatorPlayback a(IdleThrow());
    a.SetBool("Go", true);  // a trigger
    a.SetBool("Go", true);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_EQ(capture.Count(LogLevel::Warning, "\"Go\" is a trigger, not a bool"), 1);
}

// A NaN stored here would spread into the blend weights and the loop length. The setter drops it
// and keeps the last good value.
TEST_F(AnimatorTest, NonFiniteFloatIsIgnored) {
    AnimatorPlayback a(Locomotion());
    a.SetFloat("Locomotion", 0.5f);
    a.SetFloat("Locomotion", std::nanf(""));
    EXPECT_FLOAT_EQ(a.GetFloat("Locomotion"), 0.5f);
}

// Play switches at once, from the middle of a 1 s fade, and its second argument is the normalized
// starting time. An unknown state name must leave the current state untouched.
TEST_F(AnimatorTest, PlayJumpsAndCancelsAFade) {
    LogCapture capture;
    AnimatorController c;
    c.parameters = {Param("Go", T::Bool)};
    c.states = {State("A", 1, true), State("B", 1, true), State("C", 1, false, {Event(0.5f, "Mid")})};
    c.transitions = {Transition("A", "B", {When("Go", M::True)}, -1, 1.0f)};
    AnimatorPlayback a(c);
    a.SetBool("Go", true);
    a.Update(0.1f);
    ASSERT_TRUE(a.IsInTransition());
    a.Play("C", 0.5f);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.CurrentStateName(), "C");
    a.Update(0.01f);
    EXPECT_EQ(CountEvents(a, "Mid"), 1);  // an event right at the starting time fires

    a.Play("Nowhere");
    a.Play("Nowhere");
    EXPECT_EQ(a.CurrentStateName(), "C");
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown state \"Nowhere\""), 1);
}

// The playback speed multiplies the state's own speed. A negative value is refused with a warning
// and the old speed stays in force, while 0 is accepted and freezes time.
TEST_F(AnimatorTest, SpeedScalesTimeAndRejectsNegatives) {
    AnimatorController c;
    c.states = {State("A", 1.0f, true)};
    c.states[0].speed = 2.0f;
    AnimatorPlayback a(c);
    a.SetSpeed(0.5f);
    a.Update(0.2f);  // 0.2 s x 0.5 x 2
    EXPECT_NEAR(a.CurrentNormalizedTime(), 0.2f, 1e-6);
    LogCapture capture;
    a.SetSpeed(-1.0f);
    EXPECT_FLOAT_EQ(a.Speed(), 0.5f);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "speed"), 1);
    a.SetSpeed(0);
    a.Update(1.0f);
    EXPECT_NEAR(a.CurrentNormalizedTime(), 0.2f, 1e-6);
}

// An Update with a negative or non-finite time must neither move the clock nor fire the event
// waiting at 0.5. One NaN or infinity added to the time would spoil all later updates.
TEST_F(AnimatorTest, BadFrameTimesCountAsZero) {
    AnimatorController c;
    c.states = {State("A", 1.0f, true, {Event(0.5f, "E")})};
    AnimatorPlayback a(c);
    a.Update(0.25f);
    for (float dt : {-1.0f, std::nanf(""), INFINITY, -INFINITY}) {
        a.Update(dt);
        EXPECT_NEAR(a.CurrentNormalizedTime(), 0.25f, 1e-6);
        EXPECT_TRUE(a.Events().empty());
    }
}

struct RigCase {
    float in, out;
};
class RigWeight : public AnimatorTest, public ::testing::WithParamInterface<RigCase> {};
// Works without a controller, since the weight does not depend on one. NaN needs its own care
// because its comparisons are all false, so a simple clamp could let it through; it must end as 0.
TEST_P(RigWeight, IsClampedToZeroOne) {
    AnimatorPlayback a;
    a.SetRigWeight(GetParam().in);
    EXPECT_FLOAT_EQ(a.RigWeight(), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Values, RigWeight,
                         ::testing::Values(RigCase{-1, 0}, RigCase{0, 0}, RigCase{0.5f, 0.5f}, RigCase{1, 1},
                                           RigCase{2, 1}, RigCase{std::nanf(""), 0}),
                         [](const auto& info) { return havoc_test::CaseName("set", info.param.in); });

TEST_F(AnimatorTest, ResetRestoresDefaultsAndTheDefaultState) {
    AnimatorController c = IdleThrow();
    c.parameters.push_back(Param("Random", T::Int));
    c.parameters.back().defaultInt = 1;
    AnimatorPlayback a(c);
    a.SetInt("Random", 4);
    a.SetTrigger("Go");
    a.Update(0.1f);
    // The first trigger was used up by the throw. This one is still waiting, so Reset has
    // something to clear; left alone, it would throw again from Idle.
    a.SetTrigger("Go");
    a.Reset();
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_EQ(a.GetInt("Random"), 1);
    EXPECT_FALSE(a.IsTriggerSet("Go"));
}

// The copy is taken before the trigger is set, so any parameter or state storage shared between
// the two would send b into Throw as well.
TEST_F(AnimatorTest, CopiesRunOnTheirOwn) {
    AnimatorPlayback a(IdleThrow());
    AnimatorPlayback b = a;
    a.SetTrigger("Go");
    a.Update(0.1f);
    b.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Throw");
    EXPECT_EQ(b.CurrentStateName(), "Idle");
}

// A default-made animator has no controller. Calls on it do nothing, and queries give an empty
// name, no events and no pose, so callers need no check of their own.
TEST_F(AnimatorTest, EmptyAnimatorIgnoresEverything) {
    AnimatorPlayback a;
    a.Update(0.1f);
    a.Play("A");
    a.SetTrigger("Go");
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_TRUE(a.Events().empty());
    EXPECT_TRUE(a.SamplePose().empty());
}

}  // namespace
