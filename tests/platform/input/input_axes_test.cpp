// The combined axes: keyboard, gamepad, on-screen joystick and script, each shaped as documented,
// and the rule that the strongest source supplies both axes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/log.h"
#include "platform/input/input_axes.h"
#include "support/case_name.h"

using namespace engine;

namespace {

// Feeds one InputAxes object from its keyboard, gamepad, on-screen joystick and script inputs and
// checks what the axis getters give back. Each test builds its own object from Def(), so no input
// carries over between cases. Time moves only through Update: the keyboard ramp and the script
// timeline need it, while raw keys, the gamepad stick and the joystick are read straight after
// being set. The tables give one input and its expected axes per row; the single tests cover
// sequences, where the order of presses, updates and reads decides the result.
constexpr float kFrame = 0.02f;

// Pointer positions used below depend on these numbers: (500, 500) lies inside the play area, and
// with a radius of 100 a drag of 70 units reads as 0.7.
InputAxesDef Def() {
    InputAxesDef d;
    d.joystick.playArea = {0, 0, 1000, 1000};
    d.joystick.radius = 100;
    return d;
}

// Clearing the log-once memory before each test matters to the tests that count warnings: a
// message already spent by an earlier test would otherwise be counted as 0.
class Axes : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
    }
};

struct KeyCase {
    // Becomes the gtest case name, so it must be unique in the table and hold only letters, digits
    // and underscores.
    const char* label;
    std::vector<const char*> keys;
    float h, v;
};

class KeyboardAxes : public Axes, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardAxes, RawReadsEachAxisOnItsOwn) {
    const KeyCase& kc = GetParam();
    InputAxes in(Def());
    // All keys are held together before the first read, so a row with two keys tests the
    // combination and not the order of presses.
    for (const char* k : kc.keys) in.SetKey(k, true);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), kc.h);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Vertical"), kc.v);
    // Held long enough, the ramped value arrives at the same place.
    for (int i = 0; i < 30; ++i) in.Update(kFrame);
    // The 30 frames make 0.6 s. At 3 per second the ramp needs about 0.34 s to go from 0 to full,
    // so it has stopped on its limit.
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), kc.h);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), kc.v);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardAxes,
    ::testing::Values(KeyCase{"none", {}, 0, 0}, KeyCase{"w", {"W"}, 0, 1}, KeyCase{"s", {"S"}, 0, -1},
                      KeyCase{"a", {"A"}, -1, 0}, KeyCase{"d", {"D"}, 1, 0}, KeyCase{"arrows", {"Up", "Left"}, -1, 1},
                      KeyCase{"down_arrow", {"Down"}, 0, -1},
                      // Diagonals are not normalised: both axes full.
                      KeyCase{"w_d_diagonal", {"W", "D"}, 1, 1}, KeyCase{"s_a_diagonal", {"S", "A"}, -1, -1},
                      KeyCase{"opposites_cancel", {"A", "D"}, 0, 0},
                      KeyCase{"letter_and_arrow_same_way", {"D", "Right"}, 1, 0},
                      KeyCase{"lower_case_names", {"w", "d"}, 1, 1}, KeyCase{"other_keys", {"Space", "Q"}, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

TEST_F(Axes, KeyboardRampsUpAndDownAndSnapsOnReversal) {
    InputAxes in(Def());
    in.SetKey("D", true);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.0f);  // nothing until the frame runs
    in.Update(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.3f, 1e-5);  // 3 per second
    // A full second would add 3 to the 0.3 already reached; the value is held at 1 instead of
    // running past it.
    in.Update(1.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1.0f);
    in.SetKey("D", false);
    // Release falls at the same 3 per second as the rise: 1 - 0.1 * 3 = 0.7.
    in.Update(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.7f, 1e-5);
    in.SetKey("A", true);  // reversal restarts from 0
    // Sliding on from 0.7 would give 0.4 here. Dropping to 0 first gives 0 - 0.3 = -0.3, so the
    // player turns without lag.
    in.Update(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), -0.3f, 1e-5);
    in.SetKey("A", false);
    // No Update has run since the release, so only the raw reading can have changed.
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 0.0f);  // raw lets go at once
}

TEST_F(Axes, KeyboardWithoutRampJumps) {
    InputAxesDef d = Def();
    // Zero means no ramp at all, not a ramp that never moves: one 0.02 s frame reaches the full
    // value, and one more returns to 0.
    d.keyboard.sensitivity = 0;
    d.keyboard.gravity = 0;
    InputAxes in(d);
    in.SetKey("W", true);
    in.Update(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1.0f);
    in.SetKey("W", false);
    in.Update(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.0f);
}

struct StickCase {
    Vec2 stick;
    Vec2 axes;
};

// The expected values follow from a dead zone of 0.2 on the stick's length, with the rest
// stretched to 0..1: 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. The drift row (0.15, 0.1) has length
// 0.18 and so reads 0 on both axes.
class GamepadAxes : public Axes, public ::testing::WithParamInterface<StickCase> {};

TEST_P(GamepadAxes, LeftStickHasARadialDeadZone) {
    InputAxes in(Def());
    in.SetGamepadStick(GetParam().stick);
    EXPECT_NEAR(in.GetAxis("Horizontal"), GetParam().axes.x, 1e-5);
    EXPECT_NEAR(in.GetAxis("Vertical"), GetParam().axes.y, 1e-5);
    // The raw reading passes through the same dead zone and clamp; for the stick, raw only means
    // the same value again.
    EXPECT_NEAR(in.GetAxisRaw("Horizontal"), GetParam().axes.x, 1e-5);
}

// One component of a unit diagonal, about 0.707. The row (3, -7) expects it too, which shows the
// order of clamping: each component is limited first, giving (1, -1), and then the length.
// Limiting the length alone would give about (0.39, -0.92). A NaN in one component zeroes the
// whole stick, even when the other is valid.
const float kDiag = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(Table, GamepadAxes,
                         ::testing::Values(StickCase{{0.15f, 0.1f}, {0, 0}},  // resting drift
                                           StickCase{{0.19f, 0}, {0, 0}}, StickCase{{0.6f, 0}, {0.5f, 0}},  // rescaled
                                           StickCase{{0, 1}, {0, 1}},  // up is +Vertical
                                           StickCase{{-1, 0}, {-1, 0}},
                                           StickCase{{1, 1}, {kDiag, kDiag}},    // corner clamped
                                           StickCase{{3, -7}, {kDiag, -kDiag}},  // out of range: clamped
                                           StickCase{{NAN, 1}, {0, 0}}),
                         [](const auto& info) {
                             return havoc_test::CaseName("stick", info.param.stick.x, info.param.stick.y);
                         });

TEST_F(Axes, StrongestSourceSuppliesBothAxes) {
    InputAxes in(Def());
    in.SetGamepadStick({0.6f, 0});  // 0.5 after the dead zone
    // The press point becomes the joystick's centre, so the later move is measured from (500,
    // 500). Screen y grows downward, so moving to 430 is +0.7 on Vertical.
    in.HandlePointer({PointerPhase::Down, 1, {500, 500}});
    in.HandlePointer({PointerPhase::Move, 1, {500, 430}});  // (0, 0.7)
    EXPECT_EQ(in.ActiveSource(), InputSource::Joystick);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.0f);  // not mixed with the stick's x
    EXPECT_NEAR(in.GetAxis("Vertical"), 0.7f, 1e-5);
    in.SetKey("D", true);
    in.SetKey("S", true);
    // Raw keys are not normalised, so D with S has length 1.41 and beats the joystick's 0.7 and
    // the stick's 0.5. No Update is needed for a raw reading.
    EXPECT_EQ(in.AxesRaw(), Vec2(1, -1));  // the raw keyboard diagonal is the longest
    in.HandlePointer({PointerPhase::Up, 1, {500, 430}});
    in.SetKey("D", false);
    in.SetKey("S", false);
    // The ramped keyboard value never left 0 because no frame has run, and the pointer is up, so
    // the stick held since the start takes over again.
    EXPECT_EQ(in.ActiveSource(), InputSource::Gamepad);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.5f, 1e-5);
    in.SetGamepadStick({0, 0});
    EXPECT_EQ(in.ActiveSource(), InputSource::None);
    EXPECT_EQ(in.Axes(), Vec2(0, 0));
}

TEST_F(Axes, EveryAxisStaysInMinusOneToOne) {
    InputAxes in(Def());
    in.SetKey("D", true);
    in.SetKey("W", true);
    in.SetGamepadStick({1, 1});
    in.HandlePointer({PointerPhase::Down, 1, {500, 500}});
    // A drag of (400, -400) is more than five times the radius, so the joystick's own limit is
    // exercised.
    in.HandlePointer({PointerPhase::Move, 1, {900, 100}});
    in.SetScriptedAxes(5, -5);
    // One second covers the whole keyboard ramp as well as its end, so the limit is checked on the
    // way up too. A NaN would also fail these comparisons.
    for (int i = 0; i < 50; ++i) {
        in.Update(kFrame);
        for (const char* axis : {"Horizontal", "Vertical"}) {
            EXPECT_LE(std::fabs(in.GetAxis(axis)), 1.0f);
            EXPECT_LE(std::fabs(in.GetAxisRaw(axis)), 1.0f);
        }
    }
    EXPECT_EQ(in.Axes(), Vec2(1, -1));  // the script's clamped (1, -1) ties the keyboard's length and wins
}

TEST_F(Axes, ScriptedAxesHoldUntilCleared) {
    InputAxes in(Def());
    in.SetScriptedAxes(0.25f, -0.5f);
    for (int i = 0; i < 100; ++i) in.Update(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -0.5f);
    EXPECT_EQ(in.ActiveSource(), InputSource::Script);
    in.ClearScriptedAxes();
    // The script's value vanishes at once, with no fade and no Update in between.
    EXPECT_EQ(in.Axes(), Vec2(0, 0));
    EXPECT_FALSE(in.IsScriptActive());
}

struct ScriptCase {
    float time;
    bool ramp;
    Vec2 axes;
};

class ScriptTimeline : public Axes, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptTimeline, PlaysKeysOverTime) {
    const ScriptCase& sc = GetParam();
    InputAxes in(Def());
    AxisScript script;
    // Without the ramp each key's value holds until the next key. With it the value is
    // interpolated: at 0.76 s, 52 % of the way from the key at 0.5 to the one at 1.0, (1, 0) and
    // (0, 1) blend to (0.48, 0.52). Before the first key both modes read 0.
    script.ramp = sc.ramp;
    // Out of order on purpose: keys are sorted when played.
    script.keys = {{2.0f, 0, 0}, {0.5f, 1, 0}, {1.0f, 0, 1}};
    in.PlayAxisScript(script);
    // Rounding instead of truncating matters, since a float quotient such as 0.6 / 0.02 may land
    // just under 30 and lose a frame.
    int frames = static_cast<int>(std::lround(sc.time / kFrame));
    for (int i = 0; i < frames; ++i) in.Update(kFrame);
    EXPECT_NEAR(in.GetAxis("Horizontal"), sc.axes.x, 1e-4) << "t=" << sc.time;
    EXPECT_NEAR(in.GetAxis("Vertical"), sc.axes.y, 1e-4) << "t=" << sc.time;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptTimeline,
    ::testing::Values(ScriptCase{0.2f, false, {0, 0}},                                   // before the first key
                      ScriptCase{0.6f, false, {1, 0}}, ScriptCase{0.9f, false, {1, 0}},  // held until the next key
                      ScriptCase{1.5f, false, {0, 1}}, ScriptCase{3.0f, false, {0, 0}},  // the last key stays
                      ScriptCase{0.2f, true, {0, 0}}, ScriptCase{0.76f, true, {0.48f, 0.52f}},
                      ScriptCase{1.5f, true, {0, 0.5f}}),
    [](const auto& info) {
        // The mode has to be in the name because the times 0.2 and 1.5 appear in both modes.
        return havoc_test::CaseName(info.param.ramp ? "ramped" : "stepped", "at", info.param.time, "s");
    });

TEST_F(Axes, ScriptFinishesAfterItsLastKeyAndDropsKeysWithoutTime) {
    InputAxes in(Def());
    AxisScript script;
    // The ramp flag keeps its default. The full 1.0 read after 0.02 s shows that this means
    // stepping, as a ramp towards the key at 0.1 would already have fallen to 0.8.
    script.keys = {{0.0f, 0, 1}, {NAN, 1, 1}, {0.1f, -1, 0}};
    in.PlayAxisScript(script);
    in.Update(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1.0f);
    EXPECT_FALSE(in.IsScriptFinished());
    for (int i = 0; i < 10; ++i) in.Update(kFrame);
    EXPECT_TRUE(in.IsScriptFinished());
    // A finished script still supplies its last key's value; finishing does not release the axes.
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -1.0f);
    // Setting a held value replaces the timeline.
    in.SetScriptedAxes(0, 0.5f);
    EXPECT_FALSE(in.IsScriptFinished());
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.5f);
}

TEST_F(Axes, UnknownAxisReadsZeroAndIsLoggedOnce) {
    LogCapture capture;
    InputAxes in(Def());
    // With both real axes at 1, a zero from an unknown name cannot be mistaken for idle input.
    in.SetScriptedAxes(1, 1);
    EXPECT_FLOAT_EQ(in.GetAxis("Jump"), 0.0f);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Jump"), 0.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("horizontal"), 0.0f);  // names are exact
    // Asked for twice, through both getters, yet logged once: they share one record per name, and
    // a different name gets its own warning.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown axis \"Jump\""), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown axis \"horizontal\""), 1);
}

TEST_F(Axes, EventsRouteToTheirSourcesAndFocusLossReleasesAll) {
    InputAxes in(Def());
    InputEvent key;
    key.kind = InputEventKind::Key;
    key.key = "W";
    key.down = true;
    EXPECT_TRUE(in.HandleEvent(key));
    // Pressed as "W" and queried as "w": key names ignore case, unlike axis names.
    EXPECT_TRUE(in.IsKeyDown("w"));
    InputEvent stick;
    stick.kind = InputEventKind::GamepadStick;
    stick.stick = {0, -1};
    EXPECT_TRUE(in.HandleEvent(stick));
    InputEvent press;
    press.kind = InputEventKind::Pointer;
    press.pointer = {PointerPhase::Down, 4, {500, 500}};
    EXPECT_TRUE(in.HandleEvent(press));
    EXPECT_TRUE(in.Joystick().IsHeld());
    for (int i = 0; i < 10; ++i) in.Update(kFrame);
    EXPECT_NE(in.Axes(), Vec2(0, 0));

    InputEvent focus;
    focus.kind = InputEventKind::FocusLost;
    EXPECT_TRUE(in.HandleEvent(focus));
    EXPECT_FALSE(in.IsKeyDown("W"));
    EXPECT_FALSE(in.Joystick().IsHeld());
    // After 0.2 s the ramped keyboard stood at 0.6. An ordinary release would let it fall over
    // several frames; losing focus must clear the ramp at once.
    EXPECT_EQ(in.Axes(), Vec2(0, 0));
    EXPECT_EQ(in.AxesRaw(), Vec2(0, 0));
    // The return value tells the caller whether the event was consumed; a default-built event is
    // not.
    EXPECT_FALSE(in.HandleEvent(InputEvent{}));
}

TEST_F(Axes, PressOutsideThePlayAreaIsLeftForOthers) {
    InputAxesDef d = Def();
    // The area now starts at y = 100, so the press at y = 50 misses it. False tells the caller
    // that the pointer is still free for something else.
    d.joystick.playArea = {0, 100, 1000, 900};
    InputAxes in(d);
    EXPECT_FALSE(in.HandlePointer({PointerPhase::Down, 1, {500, 50}}));
    EXPECT_TRUE(in.HandlePointer({PointerPhase::Down, 2, {500, 500}}));
}

TEST_F(Axes, CustomKeyBindings) {
    InputAxesDef d = Def();
    // Assigning the list replaces the default bindings, so W stops working; the binding "I" also
    // answers to "i".
    d.upKeys = {"I"};
    InputAxes in(d);
    in.SetKey("W", true);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Vertical"), 0.0f);
    in.SetKey("i", true);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Vertical"), 1.0f);
}

}  // namespace
