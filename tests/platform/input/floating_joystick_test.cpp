// The on-screen floating joystick: where a press is taken, how the drag becomes axes, what is
// drawn, and fingers that must not steer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/log.h"
#include "platform/input/floating_joystick.h"
#include "platform/input/stick_math.h"
#include "support/case_name.h"

using namespace engine;

namespace {

// The area covers x from 0 to 800 and y from 200 to 600. A radius of 100 makes the numbers easy to
// follow: a drag of 50 pixels is an axis value of 0.5. The dead zone keeps its default, with which
// the drag table expects unchanged axes.
FloatingJoystickDef Def() {
    FloatingJoystickDef d;
    d.playArea = {0, 200, 800, 400};  // a HUD strip above it
    d.radius = 100;
    return d;
}

// The id tells fingers apart; the joystick follows one id from its press to its lift.
PointerEvent Down(std::int64_t id, float x, float y) { return {PointerPhase::Down, id, {x, y}}; }
PointerEvent Move(std::int64_t id, float x, float y) { return {PointerPhase::Move, id, {x, y}}; }
PointerEvent Up(std::int64_t id, float x, float y) { return {PointerPhase::Up, id, {x, y}}; }

struct DragCase {
    const char* label;
    Vec2 drag;  // pixels from the press, screen y down
    Vec2 axes;  // expected Horizontal, Vertical
    Vec2 knob;  // expected knob offset from the base
};

class JoystickDrag : public ::testing::TestWithParam<DragCase> {};

// Axes are the knob offset divided by the radius, with y turned round: the screen counts down as
// positive, while the Vertical axis counts up. The press at (400, 400) lies well inside the area,
// so only the drag decides the result.
TEST_P(JoystickDrag, AxesAreTheKnobOffsetClampedToTheUnitCircle) {
    const DragCase& dc = GetParam();
    FloatingJoystick j(Def());
    ASSERT_TRUE(j.HandlePointer(Down(1, 400, 400)));
    ASSERT_TRUE(j.HandlePointer(Move(1, 400 + dc.drag.x, 400 + dc.drag.y)));
    Vec2 a = j.Axes();
    EXPECT_NEAR(a.x, dc.axes.x, 1e-4);
    EXPECT_NEAR(a.y, dc.axes.y, 1e-4);
    // The small slack covers float rounding when a diagonal is scaled back to length 1.
    EXPECT_LE(a.Length(), 1.0f + 1e-6f);
    Vec2 knob = j.KnobPosition() - j.BasePosition();
    EXPECT_NEAR(knob.x, dc.knob.x, 1e-3);
    EXPECT_NEAR(knob.y, dc.knob.y, 1e-3);
}

// About 0.7071, each axis of a full diagonal. It has to stand before the tables that use it, since
// globals in a file are initialised in order of definition.
const float kDiag = std::sqrt(0.5f);
// For "diagonal_far" the drag is about 707 long, so it is scaled to 100 and the knob lands near
// (70.7, -70.7), which gives axes of 0.7071 each. "diagonal_inside" has length 50 and passes
// unscaled. Labels become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, JoystickDrag,
    ::testing::Values(DragCase{"centre", {0, 0}, {0, 0}, {0, 0}}, DragCase{"half_right", {50, 0}, {0.5f, 0}, {50, 0}},
                      DragCase{"full_left", {-100, 0}, {-1, 0}, {-100, 0}},
                      DragCase{"screen_up_is_plus_vertical", {0, -100}, {0, 1}, {0, -100}},
                      DragCase{"screen_down", {0, 60}, {0, -0.6f}, {0, 60}},
                      DragCase{"beyond_radius", {300, 0}, {1, 0}, {100, 0}},
                      DragCase{"diagonal_far", {500, -500}, {kDiag, kDiag}, {100 * kDiag, -100 * kDiag}},
                      DragCase{"diagonal_inside", {30, 40}, {0.3f, -0.4f}, {30, 40}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.label); });

TEST(FloatingJoystick, ShowsAtThePressAndReleaseResetsToZero) {
    FloatingJoystick j(Def());
    EXPECT_FALSE(j.IsVisible());
    // The return value says whether the joystick took the event, so a caller can offer refused
    // ones to something else.
    EXPECT_TRUE(j.HandlePointer(Down(3, 120, 500)));
    EXPECT_TRUE(j.IsVisible());
    EXPECT_EQ(j.BasePosition(), Vec2(120, 500));
    EXPECT_EQ(j.KnobPosition(), Vec2(120, 500));
    j.HandlePointer(Move(3, 170, 500));
    EXPECT_NEAR(j.Axes().x, 0.5f, 1e-6);
    EXPECT_TRUE(j.HandlePointer(Up(3, 170, 500)));
    EXPECT_FALSE(j.IsVisible());
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
    // A move after the lift steers nothing.
    EXPECT_FALSE(j.HandlePointer(Move(3, 300, 500)));
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
}

TEST(FloatingJoystick, CancelReleasesLikeALift) {
    FloatingJoystick j(Def());
    j.HandlePointer(Down(1, 400, 400));
    j.HandlePointer(Move(1, 450, 400));
    EXPECT_TRUE(j.HandlePointer({PointerPhase::Cancel, 1, {450, 400}}));
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
    EXPECT_FALSE(j.IsHeld());
}

TEST(FloatingJoystick, PressesOutsideThePlayAreaAreNotTaken) {
    FloatingJoystick j(Def());
    EXPECT_FALSE(j.HandlePointer(Down(1, 400, 100)));  // the HUD strip
    EXPECT_FALSE(j.IsVisible());
    // This position is inside the area, but the press was refused, and entering later doesn't
    // count as a press.
    EXPECT_FALSE(j.HandlePointer(Move(1, 450, 300)));  // that finger never steers
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
    // The left and top edges belong to the area and the right one doesn't, so areas placed side by
    // side wouldn't both take a press on their border. The refused finger 2 may press again on the
    // next line.
    EXPECT_FALSE(j.HandlePointer(Down(2, 800, 400)));  // right edge is outside
    EXPECT_TRUE(j.HandlePointer(Down(2, 0, 200)));     // top-left corner is inside
}

TEST(FloatingJoystick, DragLeavingThePlayAreaKeepsSteering) {
    FloatingJoystick j(Def());
    j.HandlePointer(Down(1, 400, 250));
    // The area is checked at the press only. Moving 150 pixels up goes past the radius, so the
    // axis stops at 1.
    EXPECT_TRUE(j.HandlePointer(Move(1, 400, 100)));  // up over the HUD
    EXPECT_NEAR(j.Axes().y, 1.0f, 1e-6);
}

TEST(FloatingJoystick, SecondFingerIsIgnoredUntilTheFirstLifts) {
    FloatingJoystick j(Def());
    ASSERT_TRUE(j.HandlePointer(Down(1, 400, 400)));
    j.HandlePointer(Move(1, 450, 400));
    EXPECT_FALSE(j.HandlePointer(Down(2, 100, 300)));
    EXPECT_FALSE(j.HandlePointer(Move(2, 100, 200)));
    // A lift is matched by id. If any lift counted, a tap by a second finger would let go of the
    // stick the first one still holds.
    EXPECT_FALSE(j.HandlePointer(Up(2, 100, 200)));  // its lift does not release the first
    EXPECT_EQ(j.BasePosition(), Vec2(400, 400));
    EXPECT_NEAR(j.Axes().x, 0.5f, 1e-6);
    EXPECT_EQ(j.PointerId(), 1);
    j.HandlePointer(Up(1, 450, 400));
    // Now a new finger takes over, with its own base.
    EXPECT_TRUE(j.HandlePointer(Down(2, 100, 300)));
    EXPECT_EQ(j.BasePosition(), Vec2(100, 300));
}

TEST(FloatingJoystick, RepeatedPressOfTheSameFingerStartsOver) {
    FloatingJoystick j(Def());
    j.HandlePointer(Down(1, 400, 400));
    j.HandlePointer(Move(1, 480, 400));
    // The same id pressing again is not treated as a second finger: the stick moves to the new
    // place with its axes at zero. Otherwise a lost lift would leave the old base and the 0.8
    // deflection in place.
    EXPECT_TRUE(j.HandlePointer(Down(1, 200, 300)));  // its lift got lost
    EXPECT_EQ(j.BasePosition(), Vec2(200, 300));
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
}

TEST(FloatingJoystick, NonFinitePositionsAreIgnoredButTheirLiftStillLetsGo) {
    FloatingJoystick j(Def());
    j.HandlePointer(Down(1, 400, 400));
    // One NaN taken as the knob position would spread into both axes and from there into whatever
    // they steer, so the move is refused and the last good state stays.
    EXPECT_FALSE(j.HandlePointer(Move(1, NAN, 400)));
    EXPECT_FALSE(j.HandlePointer(Down(2, INFINITY, 400)));
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
    // The position of a lift isn't needed to end the hold. Refusing this event like the move above
    // would leave the stick held with no finger on it.
    PointerEvent lift{PointerPhase::Up, 1, {NAN, NAN}};
    EXPECT_TRUE(j.HandlePointer(lift)) << "a lift reported without a position still ends the finger";
    EXPECT_FALSE(j.IsHeld());
}

TEST(FloatingJoystick, BadRadiusKeepsAUsableOne) {
    log::SetQuiet(true);
    LogCapture capture;
    FloatingJoystickDef d = Def();
    d.radius = 0;
    FloatingJoystick j(d);
    // The offset is divided by the radius, so zero would give infinite or NaN axes. The
    // constructor and SetRadius both refuse such a value and warn, which makes the two warnings
    // counted below.
    EXPECT_GT(j.Def().radius, 0.0f);
    j.SetRadius(-5);
    EXPECT_GT(j.Def().radius, 0.0f);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "radius"), 2);
    j.HandlePointer(Down(1, 400, 400));
    // A drag of 600 pixels reaches full deflection for any kept radius up to 600, so the test
    // doesn't depend on the default.
    j.HandlePointer(Move(1, 1000, 400));
    EXPECT_NEAR(j.Axes().x, 1.0f, 1e-6);
}

TEST(FloatingJoystick, DeadZoneIsRadialAndRescaled) {
    FloatingJoystickDef d = Def();
    d.deadZone = 0.2f;
    FloatingJoystick j(d);
    j.HandlePointer(Down(1, 400, 400));
    // 15 pixels is 0.15 of the radius, less than the dead zone of 0.2, so both axes stay at zero.
    j.HandlePointer(Move(1, 415, 400));
    EXPECT_EQ(j.Axes(), Vec2(0, 0));
    j.HandlePointer(Move(1, 460, 400));  // 0.6 -> (0.6 - 0.2) / 0.8
    EXPECT_NEAR(j.Axes().x, 0.5f, 1e-5);
}

struct DeadZoneCase {
    Vec2 in;
    float deadZone;
    Vec2 out;
};

// Tests the dead zone function directly, with inputs such as (1, 1) and NaN that the joystick's
// own clamping and checks keep away from it.
class RadialDeadZone : public ::testing::TestWithParam<DeadZoneCase> {};

TEST_P(RadialDeadZone, ZeroesTheCentreAndKeepsFullDeflection) {
    const DeadZoneCase& c = GetParam();
    Vec2 out = ApplyRadialDeadZone(c.in, c.deadZone);
    EXPECT_NEAR(out.x, c.out.x, 1e-5);
    EXPECT_NEAR(out.y, c.out.y, 1e-5);
}

// The length is tested, not each axis, so direction is kept: (1, 1) has length 1.41, is clamped to
// 1 and comes out as 0.7071 on both axes. For the NaN case both outputs are zero, even though y
// was a valid 0.5.
INSTANTIATE_TEST_SUITE_P(Table, RadialDeadZone,
                         ::testing::Values(DeadZoneCase{{0.1f, 0.1f}, 0.2f, {0, 0}},        // length 0.14: inside
                                           DeadZoneCase{{0.2f, 0}, 0.2f, {0, 0}},           // on the edge: still 0
                                           DeadZoneCase{{0.6f, 0}, 0.2f, {0.5f, 0}},        // rescaled, no jump
                                           DeadZoneCase{{0, -1}, 0.2f, {0, -1}},            // full stays full
                                           DeadZoneCase{{1, 1}, 0.2f, {kDiag, kDiag}},      // square corner clamped
                                           DeadZoneCase{{0.3f, 0.4f}, 0.0f, {0.3f, 0.4f}},  // no dead zone
                                           DeadZoneCase{{0.5f, 0}, -1.0f, {0.5f, 0}},       // bad dead zone: none
                                           DeadZoneCase{{NAN, 0.5f}, 0.2f, {0, 0}}),
                         [](const auto& info) {
                             // Built from the inputs, which differ from case to case, because
                             // gtest needs unique names within a suite.
                             return havoc_test::CaseName("in", info.param.in.x, info.param.in.y, "dead_zone",
                                                         info.param.deadZone);
                         });

}  // namespace
