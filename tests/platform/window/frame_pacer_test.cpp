// Frame pacing: game time per frame under vsync, and the sleep that holds the target rate
// without it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/window/frame_pacer.h"

using engine::FramePacer;

namespace {

// Measured and expected times are in milliseconds and pair up by index, while the pacer itself
// works in seconds.
struct PacedCase {
    std::string name;
    int refreshHz;
    std::vector<double> measuredMs;
    std::vector<double> expectedMs;  // game time given to each frame
};

// Found by the test framework by its name, so a failure prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const PacedCase& c, std::ostream* os) { *os << c.name; }

class PacedFrames : public ::testing::TestWithParam<PacedCase> {};

TEST_P(PacedFrames, GameTimeFollowsTheDisplaysRefresh) {
    const PacedCase& c = GetParam();
    FramePacer pacer(true, c.refreshHz);
    // Checked first because the loop indexes both lists with one counter.
    ASSERT_EQ(c.measuredMs.size(), c.expectedMs.size());
    for (size_t i = 0; i < c.measuredMs.size(); ++i)
        EXPECT_NEAR(pacer.FrameTime(c.measuredMs[i] / 1000) * 1000, c.expectedMs[i], 1e-6) << "frame " << i;
    EXPECT_TRUE(pacer.VsyncPaced());
    EXPECT_EQ(pacer.SleepAfter(0.001, 90), 0) << "the swap paces the frames";
}

const double k60 = 1000.0 / 60, k144 = 1000.0 / 144;

INSTANTIATE_TEST_SUITE_P(
    Vsync, PacedFrames,
    ::testing::Values(PacedCase{"JitterAt60HzGivesWholeRefreshes", 60, {16.9, 16.3, 16.8, 16.6}, {k60, k60, k60, k60}},
                      PacedCase{"AMissedRefreshIsTwoIntervals", 60, {16.7, 33.2, 16.6}, {k60, 2 * k60, k60}},
                      PacedCase{"JitterAt144Hz", 144, {7.1, 6.8, 7.0}, {k144, k144, k144}},
                      PacedCase{"AStallIsGivenOutAsMeasured", 60, {16.7, 250.0, 16.7}, {k60, 250.0, k60}},
                      PacedCase{"UnknownRefreshRateGivesTheMeasuredTime", 0, {16.9, 16.3}, {16.9, 16.3}}),
    [](const ::testing::TestParamInfo<PacedCase>& i) { return i.param.name; });

TEST(FramePacer, SnappedGameTimeKeepsUpWithRealTime) {
    FramePacer pacer(true, 120);
    double real = 0, game = 0;
    for (int i = 0; i < 1000; ++i) {
        // The jitter runs through -0.4, 0 and +0.4 ms. The extra 0.02 ms adds up to 20 ms over
        // 1000 frames, more than two refreshes, so rounding each frame on its own would fall far
        // behind. The bound below is a fifth of a refresh, about 1.7 ms.
        double m = 1.0 / 120 + ((i % 3) - 1) * 0.0004 + 0.00002;  // jitter and a slow drift
        real += m;
        game += pacer.FrameTime(m);
        EXPECT_LT(std::fabs(game - real), 0.2 / 120) << "frame " << i;
    }
}

// A display that refreshes a little slower than the whole rate it reports (59.94 Hz shown as
// 60), its frames stamped with a noisy clock: every frame's game time stays within 1 % of the
// display's real interval (no long catch-up frame every few seconds) and game time keeps up.
class OffRateDisplay : public ::testing::TestWithParam<int> {};

TEST_P(OffRateDisplay, GameTimeIsEvenAndKeepsUpWithRealTime) {
    const int hz = GetParam();
    const double realPeriod = 1.0 / (hz * 0.999);
    FramePacer pacer(true, hz);
    double stamp = 0, real = 0, game = 0;
    for (int i = 1; i <= 3000; ++i) {
        // The noise is added to the time stamp, not to the interval, so it does not build up: a
        // frame stamped late makes the next one look short. The remainder minus 6 lies between -6
        // and 6, times 0.04 ms.
        const double next = i * realPeriod + ((i * 7919) % 13 - 6) * 0.00004;  // up to 0.24 ms early or late
        const double measured = next - stamp;
        stamp = next;
        const double given = pacer.FrameTime(measured);
        real += measured;
        game += given;
        // The first 300 frames, 5 seconds at 60 Hz, are left out of the evenness check to give the
        // pacer time to settle on the real interval.
        if (i > 300) {
            EXPECT_NEAR(given, realPeriod, 0.01 * realPeriod) << "frame " << i << " at " << hz << " Hz";
        }
        // This bound holds from the first frame on: evenness must not be bought by letting game
        // time slip a quarter of a refresh.
        ASSERT_LT(std::fabs(game - real), 0.25 / hz) << "frame " << i << " at " << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayRates, OffRateDisplay, ::testing::Values(60, 90, 120, 144),
                         [](const ::testing::TestParamInfo<int>& i) { return "At" + std::to_string(i.param) + "Hz"; });

TEST(FramePacer, WithoutVsyncFramesAreHeldToTheTargetRate) {
    FramePacer pacer(false, 60);
    EXPECT_FALSE(pacer.VsyncPaced());
    EXPECT_DOUBLE_EQ(pacer.FrameTime(0.0123), 0.0123);
    // At 90 frames a second a frame lasts 11.11 ms; 4 ms are used, so 7.11 ms remain. The target
    // passed in counts, not the 60 Hz of the display.
    EXPECT_NEAR(pacer.SleepAfter(0.004, 90), 1.0 / 90 - 0.004, 1e-12);
    EXPECT_EQ(pacer.SleepAfter(0.02, 90), 0) << "a slow frame is not followed by a sleep";
    EXPECT_EQ(pacer.SleepAfter(0.004, -1), 0) << "no target: as fast as it goes";
}

TEST(FramePacer, AVsyncThatDoesNotWaitFallsBackToSleeping) {
    engine::log::SetQuiet(true);
    engine::LogCapture logs;
    FramePacer pacer(true, 60);
    // Frames of 0.8 ms are far shorter than the 16.7 ms refresh, so the swap cannot be waiting.
    // Nine of them leave the verdict open and the tenth settles it.
    for (int i = 0; i < 9; ++i) pacer.FrameTime(0.0008);
    EXPECT_TRUE(pacer.VsyncPaced()) << "a few fast frames are not enough to tell";
    pacer.FrameTime(0.0008);
    EXPECT_FALSE(pacer.VsyncPaced());
    EXPECT_NEAR(pacer.SleepAfter(0.0008, 90), 1.0 / 90 - 0.0008, 1e-12);
    // The change is logged once, and from then on SleepAfter holds the rate.
    EXPECT_EQ(logs.Count(engine::LogLevel::Info, "vsync does not pace"), 1);
}

TEST(FramePacer, BadMeasurementsGiveNoGameTime) {
    FramePacer pacer(false, 60);
    // Negative and non-finite times become 0, because a single NaN or infinity added to a running
    // clock would spoil it for good.
    EXPECT_EQ(pacer.FrameTime(-0.5), 0);
    EXPECT_EQ(pacer.FrameTime(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(pacer.FrameTime(std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
