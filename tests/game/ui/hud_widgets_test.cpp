/*
 * Exercises the small HUD readouts: the level label, the pausable clock, the smoothed frame-time
 * line and the frames-per-second label. Formatting functions are called directly with literal
 * inputs. Timing behaviour is driven by putting a component beside a Text on one object, stepping
 * the world by chosen frame times and comparing the string shown. Frame times that are powers of
 * two are used where a deadline or total must match exactly, since their sums carry no rounding
 * error.
 */
#include "flow/GameManager.h"
#include "game/ui/hud_fixture.h"
#include "kit/FPSCounter.h"
#include "kit/Timer.h"
#include "ui/LevelCounter.h"
#include "ui/PerformanceCounter.h"

using namespace engine;

namespace {

class HudWidgets : public hud_test::Fixture {};

TEST_F(HudWidgets, LevelCounterShowsSpacedDigitsPaddedToTwo) {
    // One manager serves the whole loop. The widget reads the level from it, so levelCounter is
    // set before a new widget gets its first frame.
    GameObject* gmObject = world().CreateObject("GameManager");
    GameManager* gm = gmObject->AddComponent<GameManager>();
    // Digits are joined by spaces and padded with a leading zero up to two: 9 becomes "0 9", while
    // 105 is long enough and becomes "1 0 5".
    const std::pair<int, const char*> cases[] = {{9, "0 9"},  {10, "1 0"},    {0, "0 0"},       {7, "0 7"},
                                                 {12, "1 2"}, {105, "1 0 5"}, {2024, "2 0 2 4"}};
    for (auto& [level, shown] : cases) {
        gm->levelCounter = level;
        GameObject* go = UiObject("Level");
        auto* counter = go->AddComponent<LevelCounter>();
        counter->levelText = go->AddComponent<Text>();
        w->Frames(1);
        EXPECT_EQ(counter->levelText->text, shown) << level;
        world().Destroy(go);
    }
}

TEST_F(HudWidgets, LevelCounterDigitArrays) {
    // Zero and negative numbers have no digits at all here, so the "0 0" shown for level 0 cannot
    // come from this array alone.
    EXPECT_TRUE(LevelCounter::GetIntArray(0).empty());
    EXPECT_TRUE(LevelCounter::GetIntArray(-5).empty());
    EXPECT_EQ(LevelCounter::GetIntArray(907), (std::vector<int>{9, 0, 7}));
    EXPECT_EQ(LevelCounter::GetIntArray(1000), (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(HudWidgets, LevelCounterWithoutLabelWarnsNamingTheObject) {
    world().CreateObject("GameManager")->AddComponent<GameManager>();
    GameObject* hud = world().CreateObject("HUD");
    world().CreateObject("Level", &hud->transform())->AddComponent<LevelCounter>();
    // Two frames but one warning: a missing label is reported once, not per frame, and by its path
    // below the parent.
    w->Frames(2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "HUD/Level"), 1);
}

TEST_F(HudWidgets, TimerClockFormat) {
    // Seconds are cut, not rounded (59.99 stays at 59), and hours are dropped: 3661.5 s is 61 min
    // 1 s, and 61 wraps to 01.
    const std::pair<float, const char*> cases[] = {{0, "00 : 00"},       {75.4f, "01 : 15"}, {59.99f, "00 : 59"},
                                                   {3599, "59 : 59"},    {3600, "00 : 00"},  {3661.5f, "01 : 01"},
                                                   {7199.9f, "59 : 59"}, {600, "10 : 00"}};
    for (auto& [seconds, shown] : cases) EXPECT_EQ(QUORIX::Timer::FormatClock(seconds), shown) << seconds;
}

TEST_F(HudWidgets, TimerStartsPausedAndCountsOnlyWhileResumed) {
    GameObject* go = UiObject("Clock");
    Text* label = go->AddComponent<Text>();
    // A marker the clock format can never produce, so any write by the paused timer would be
    // noticed.
    label->text = "--";
    auto* timer = go->AddComponent<QUORIX::Timer>();
    EXPECT_FALSE(timer->enabled());
    EXPECT_EQ(QUORIX::Timer::Instance(), nullptr) << "a Timer does not register as the shared instance";
    w->Frames(90);
    EXPECT_EQ(label->text, "--") << "never resumed, the label is left alone";

    // Frames of a quarter second add up exactly.
    world().time().maximumDeltaTime = 1.0f;
    timer->ResumeTimer();
    // 302 quarter seconds make 75.5 s, which is 1 min 15 s once the half second is cut.
    for (int i = 0; i < 302; ++i) world().Step(0.25f);
    EXPECT_EQ(label->text, "01 : 15");
    timer->PauseTimer();
    // Ten seconds pass while paused, and elapsed() must still read 75.5 afterwards.
    for (int i = 0; i < 40; ++i) world().Step(0.25f);
    EXPECT_EQ(timer->elapsed(), 75.5f);
    timer->ResumeTimer();
    // An hour is 14400 quarter seconds. The 302 already counted are subtracted, the 40 paused ones
    // are not.
    for (int i = 0; i < 14400 - 302; ++i) world().Step(0.25f);
    EXPECT_EQ(timer->elapsed(), 3600.0f);
    EXPECT_EQ(label->text, "00 : 00") << "a whole hour wraps";
}

TEST_F(HudWidgets, TimerWithoutLabelStillCounts) {
    auto* timer = world().CreateObject("Clock")->AddComponent<QUORIX::Timer>();
    timer->ResumeTimer();
    w->Frames(9);
    // Nine frames come to 0.1 s, so Frames steps at 90 per second. The tolerance is needed because
    // 1/90 is not exact in binary.
    EXPECT_NEAR(timer->elapsed(), 0.1f, 1e-5f);
}

TEST_F(HudWidgets, PerformanceCounterFormat) {
    EXPECT_EQ(PerformanceCounter::Format(1.0f / 60.0f, 120.0f), "16.7 ms (60 fps \nTime: 120.00)");
    EXPECT_EQ(PerformanceCounter::Format(0.05f, 3.5f), "50.0 ms (20 fps \nTime: 03.50)");
    // A frame time of zero must print 0 fps instead of dividing by it.
    EXPECT_EQ(PerformanceCounter::Format(0.0f, 0.0f), "0.0 ms (0 fps \nTime: 00.00)");
}

TEST_F(HudWidgets, PerformanceCounterSmoothsTowardTheRealFrameTime) {
    GameObject* go = UiObject("Perf");
    auto* perf = go->AddComponent<PerformanceCounter>();
    perf->frameRateText = go->AddComponent<Text>();
    world().Step(1.0f / 60.0f);
    // A tenth of the real frame time: a rate ten times the real one.
    EXPECT_EQ(perf->frameRateText->text, "1.7 ms (600 fps \nTime: 00.02)");
    // Two minutes at a steady 64 frames per second (a frame time exact in binary).
    for (int i = 1; i < 7681; ++i) world().Step(1.0f / 64.0f);
    // 7680 steps of 1/64 s are 120 s, and the first 1/60 s brings the total to 120.0167. By then
    // the smoothed value has settled at 15.625 ms.
    EXPECT_EQ(perf->frameRateText->text, "15.6 ms (64 fps \nTime: 120.02)");
}

TEST_F(HudWidgets, PerformanceCounterTimeIsGameTimeAndFrameTimeIsReal) {
    GameObject* go = UiObject("Perf");
    auto* perf = go->AddComponent<PerformanceCounter>();
    perf->frameRateText = go->AddComponent<Text>();
    world().time().timeScale = 0.5f;
    // 400 steps of 0.05 s are 20 real seconds, or 10 game seconds at half speed. The frame time
    // must stay at 50 ms.
    for (int i = 0; i < 400; ++i) world().Step(0.05f);
    EXPECT_EQ(perf->frameRateText->text, "50.0 ms (20 fps \nTime: 10.00)");
}

TEST_F(HudWidgets, FpsCounterCountsHalfSecondPeriodsFromTheOldDeadline) {
    GameObject* go = UiObject("Fps");
    Text* label = go->AddComponent<Text>();
    auto* fps = go->AddComponent<QUORIX::FPSCounter>();
    EXPECT_EQ(fps->m_FpsNextPeriod, 0.5f);
    const float frame = 1.0f / 64.0f;  // exact in binary, so the deadlines fall on frames
    // 32 frames of 1/64 s land exactly on 0.5, and a period closes only once the clock is past its
    // deadline.
    for (int i = 0; i < 32; ++i) world().Step(frame, frame);
    EXPECT_EQ(label->text, "") << "at the deadline itself the period is still open";
    world().Step(frame, frame);
    // The count is divided by the nominal half second: 33 / 0.5 = 66. The next deadline is 0.5
    // after the old one, not after the clock, so the second period holds only 32 frames and shows
    // 64.
    EXPECT_EQ(label->text, "66 FPS") << "33 frames closed the first period";
    EXPECT_EQ(fps->m_FpsNextPeriod, 1.0f);
    for (int i = 0; i < 32; ++i) world().Step(frame, frame);
    EXPECT_EQ(label->text, "64 FPS");
    EXPECT_EQ(fps->m_FpsNextPeriod, 1.5f);
}

TEST_F(HudWidgets, FpsCounterAfterAStallShowsTwoUntilTheDeadlineCatchesUp) {
    GameObject* go = UiObject("Fps");
    Text* label = go->AddComponent<Text>();
    auto* fps = go->AddComponent<QUORIX::FPSCounter>();
    const float frame = 1.0f / 64.0f;
    for (int i = 0; i < 65; ++i) world().Step(frame, frame);  // deadline now 1.5, clock 1.015625
    world().Step(frame, 2.0f);                                // a two-second stall
    EXPECT_EQ(label->text, "2 FPS") << "the stall frame alone closed the open period";
    int twos = 0;
    // After the stall the clock is near 3.02 and the deadline is 2.0. Three frames move it to 2.5,
    // 3.0 and 3.5, which is past the clock. The bound of 10 ends the loop should the deadline
    // never catch up.
    for (int i = 0; i < 10 && fps->m_FpsNextPeriod < world().time().realtimeSinceStartup; ++i) {
        world().Step(frame, frame);
        twos += label->text == "2 FPS";
    }
    EXPECT_EQ(twos, 3) << "each frame closes a period of one frame until the deadline passes the clock";
    EXPECT_GT(fps->m_FpsNextPeriod, world().time().realtimeSinceStartup);
}

TEST_F(HudWidgets, FpsCounterWithoutLabelWarnsNamingTheObject) {
    GameObject* hud = world().CreateObject("HUD");
    world().CreateObject("Fps", &hud->transform())->AddComponent<QUORIX::FPSCounter>();
    for (int i = 0; i < 60; ++i) world().Step(1.0f / 60, 1.0f / 60);
    EXPECT_EQ(log.Count(LogLevel::Warning, "HUD/Fps"), 1);
}

}  // namespace
