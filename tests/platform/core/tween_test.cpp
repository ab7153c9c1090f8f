/*
 * Checks tweens by starting them on an object, stepping the world clock and comparing the
 * transform, the callbacks or the number of tweens left. Options a test doesn't name keep their
 * defaults. Time moves in whole frames of 1/90 s, so checks made in mid-flight allow a margin,
 * while a finished move must have landed on its target. The last test checks the easing curves by
 * name and needs no world.
 */
#include <gtest/gtest.h>

#include "platform/core/test_components.h"
#include "platform/core/easing.h"
#include "support/test_world.h"

using namespace engine;
using core_test::Recorder;

class Tweens : public ::testing::Test {
protected:
    void SetUp() override { core_test::RegisterTestTypes(); }
    havoc_test::TestWorld w;
};

TEST_F(Tweens, DefaultsAreLinearOneSecondWorldSpace) {
    GameObject* p = w->CreateObject("P");
    p->transform().SetPosition({100, 0, 0});
    GameObject* go = w->CreateObject("A", &p->transform());
    // The object starts at world x 100 through its parent. Taken as a local position, the target
    // would put it at 210.
    tween::MoveTo(*go, {.position = Vec3{110, 0, 0}});
    w.Seconds(0.5);
    // Halfway from 100 to 110. One frame moves it by 10 / 90, about 0.11, so the margin covers
    // being one frame off.
    EXPECT_NEAR(go->transform().position().x, 105, 0.15);
    w.Seconds(0.6);
    EXPECT_FLOAT_EQ(go->transform().position().x, 110);
    EXPECT_EQ(tween::Count(*go), 0);
}

TEST_F(Tweens, StartValuesAreTakenWhenTheDelayEnds) {
    // Two chained local moves on one object, as the coin burst does: the second starts where
    // the first ended.
    GameObject* go = w->CreateObject("Coin");
    tween::MoveTo(*go, {.x = 100.f, .y = 50.f, .time = 0.3f, .islocal = true});
    // Starts as the first move ends. At 0.45 s it is half done: 100 + 50 / 2 = 125 and 50 + 25 / 2
    // = 62.5. Had its start been read at creation, x would be near 75.
    tween::MoveTo(*go, {.x = 150.f, .y = 75.f, .time = 0.3f, .delay = 0.3f, .islocal = true});
    w.Seconds(0.45);
    Vec3 mid = go->transform().localPosition();
    EXPECT_NEAR(mid.x, 125, 3);
    EXPECT_NEAR(mid.y, 62.5, 1.5);
    w.Seconds(0.3);
    EXPECT_FLOAT_EQ(go->transform().localPosition().x, 150);
    EXPECT_FLOAT_EQ(go->transform().localPosition().z, 0) << "axes not named keep their value";
}

TEST_F(Tweens, SpeedSetsTheDurationFromTheDistance) {
    GameObject* go = w->CreateObject("Stone");
    bool done = false;
    // The duration is distance over speed, 25 / 50 = 0.5 s: not done at 0.45 s, done by 0.52 s.
    tween::MoveTo(*go, {.position = Vec3{0, 0, 25}, .speed = 50.f, .onCompleteFn = [&] { done = true; }});
    w.Seconds(0.45);
    EXPECT_FALSE(done);
    w.Seconds(0.07);
    EXPECT_TRUE(done);
}

TEST_F(Tweens, CompletionAndUpdateCallbacksCallOperationsByName) {
    GameObject* target = w->CreateObject("Target");
    auto* r = target->AddComponent<Recorder>();
    GameObject* go = w->CreateObject("A");
    // The tween moves A, but Ping is called on the other object, named by oncompletetarget.
    tween::MoveTo(*go, {.position = Vec3{1, 0, 0}, .time = 0.2f, .oncomplete = "Ping", .oncompletetarget = target});
    // With no callback target given, SetValue goes to the object the tween belongs to.
    tween::ValueTo(*target, {.from = 0, .to = 7.5f, .time = 0.5f, .onupdate = "SetValue"});
    w.Seconds(0.25);
    EXPECT_EQ(r->calls, 1);
    EXPECT_GT(r->lastValue, 0);
    EXPECT_LT(r->lastValue, 7.5f);
    w.Seconds(0.5);
    EXPECT_FLOAT_EQ(r->lastValue, 7.5f) << "the last update carries exactly the end value";
}

TEST_F(Tweens, PingPongBobsBetweenStartAndTarget) {
    GameObject* arrow = w->CreateObject("Arrow");
    arrow->transform().SetLocalPosition({0, 5, 0});
    // Each leg takes 0.75 s: y goes from 5 to 10, and the next leg brings it back to 5.
    tween::MoveTo(*arrow, {.y = 10.f, .time = 0.75f, .looptype = LoopType::PingPong, .islocal = true});
    w.Seconds(0.75);
    EXPECT_NEAR(arrow->transform().localPosition().y, 10, 0.1);
    w.Seconds(0.75);
    EXPECT_NEAR(arrow->transform().localPosition().y, 5, 0.1);
    w.Seconds(10);
    EXPECT_EQ(tween::Count(*arrow), 1) << "loops never complete";
    tween::Stop(*arrow);
    EXPECT_EQ(tween::Count(*arrow), 0);
}

TEST_F(Tweens, RotateByTurnsAtTheGivenDegreesPerSecond) {
    GameObject* t = w->CreateObject("Turntable");
    // For a rotation, speed is in degrees per second: 20 * 4.5 = 90, and a full turn takes 18 s.
    tween::RotateBy(*t, {.amount = {0, 360, 0}, .speed = 20.f, .looptype = LoopType::Loop});
    w.Seconds(4.5);  // a quarter turn
    EXPECT_NEAR(t->transform().eulerAngles().y, 90, 0.5);
}

TEST_F(Tweens, LookToAboutTheVerticalAxisKeepsPitch) {
    GameObject* g = w->CreateObject("Guard");
    g->transform().SetEulerAngles({10, 0, 0});
    // The target lies towards +X, a yaw of 90° from +Z. Its height of 5 would tilt the guard too,
    // but the axis "y" limits the turn to yaw, so the pitch of 10 stays.
    tween::LookTo(*g, {.looktarget = Vec3{10, 5, 0}, .axis = "y", .time = 0.1f});
    w.Seconds(0.2);
    Vec3 e = g->transform().eulerAngles();
    EXPECT_NEAR(e.y, 90, 0.1);
    EXPECT_NEAR(e.x, 10, 0.1);
}

TEST_F(Tweens, PunchScaleReturnsToTheOriginalScale) {
    GameObject* g = w->CreateObject("Money");
    tween::PunchScale(*g, {.amount = {1.5f, 1.5f, 0}, .time = 0.2f});
    w.Seconds(0.05);
    EXPECT_NE(g->transform().localScale().x, 1.f);
    w.Seconds(0.2);
    // Compared exactly: any remainder would add up over repeated punches.
    EXPECT_EQ(g->transform().localScale(), Vec3::One());
}

TEST_F(Tweens, IgnoreTimeScaleRunsWhilePaused) {
    GameObject* a = w->CreateObject("A");
    GameObject* b = w->CreateObject("B");
    tween::MoveTo(*a, {.position = Vec3{1, 0, 0}, .time = 0.5f, .ignoretimescale = true});
    tween::MoveTo(*b, {.position = Vec3{1, 0, 0}, .time = 0.5f});
    w->time().timeScale = 0;
    // 60 frames are about 0.67 s of unscaled time, enough for A's 0.5 s, while B's clock stands
    // still.
    w.Frames(60);
    EXPECT_FLOAT_EQ(a->transform().position().x, 1);
    EXPECT_FLOAT_EQ(b->transform().position().x, 0);
}

TEST_F(Tweens, TweensDieWithTheirObject) {
    GameObject* a = w->CreateObject("A");
    int done = 0;
    tween::MoveTo(*a, {.position = Vec3{1, 0, 0}, .time = 0.5f, .onCompleteFn = [&] { ++done; }});
    w->Destroy(a);
    w.Seconds(1);
    EXPECT_EQ(done, 0);
    // The world's own count shows that the tween was removed, not just kept from calling back.
    EXPECT_EQ(w->tweens().Count(), 0);
}

TEST(Easing, CurvesByNameHitTheirEndsAndUnknownNamesFallBackToLinear) {
    for (const char* name : {"linear", "easeInBack", "easeOutBounce", "easeInOutElastic", "easeOutQuad",
                             "easeInOutSine", "easeInExpo", "easeOutCirc"}) {
        ASSERT_NE(FindEase(name), nullptr) << name;
        // Each curve must start at 0 and end at 1, or a tween would jump at its start or miss its
        // target; the margin covers rounding.
        EXPECT_NEAR(Ease(name, 0), 0, 1e-5) << name;
        EXPECT_NEAR(Ease(name, 1), 1, 1e-5) << name;
    }
    // The curve dips below 0 early on, so a value first moves a little away from its target.
    EXPECT_LT(Ease("easeInBack", 0.2f), 0) << "back curves overshoot";
    LogCapture cap;
    log::ResetOnce();
    // The fallback returns its input unchanged, 0.3 for 0.3, and logs the unknown name.
    EXPECT_FLOAT_EQ(Ease("easeSideways", 0.3f), 0.3f);
    EXPECT_TRUE(cap.Contains("easeSideways"));
}
