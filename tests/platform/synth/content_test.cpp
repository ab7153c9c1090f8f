// The shipped sound recipes: every clip the sound table needs exists, renders cleanly, and is
// written to <build>/synth-clips/ so it can be listened to.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "platform/base/log.h"
#include "platform/synth/clip_library.h"
#include "platform/synth/wav_file.h"
#include "platform/synth/clip_checks.h"

namespace {

using namespace engine;
using synth_test::MaxJump;
using synth_test::Peak;
using synth_test::RmsJump;

// Rendering happens once, on the first call, and every later test in the process reads the same
// library. The WAV files are written in that same call, so running any one of these tests writes
// them all.
const ClipLibrary& Library() {
    static const ClipLibrary lib = [] {
        ClipLibrary l = RenderRecipeFolder(std::string(HAVOC_SOURCE_DIR) + "/content/audio");
        std::filesystem::path out = std::filesystem::path(HAVOC_BINARY_DIR) / "synth-clips";
        std::filesystem::create_directories(out);
        for (const SynthClip& c : l.clips) WriteWavFile((out / (c.name + ".wav")).string(), c.samples, c.sampleRate);
        return l;
    }();
    return lib;
}

TEST(SoundContent, RendersWithoutErrors) {
    // A non-fatal failure per error, so one run lists every broken recipe.
    for (const RecipeError& e : Library().errors) ADD_FAILURE() << e.Text();
}

// What one clip must satisfy: whether it loops, and the shortest and longest length allowed, both
// ends included.
struct Expected {
    const char* name;
    bool loop;
    double minSeconds;
    double maxSeconds;
};

class SoundContentClip : public ::testing::TestWithParam<Expected> {};

TEST_P(SoundContentClip, ExistsAndIsClean) {
    const Expected& e = GetParam();
    const SynthClip* c = Library().Find(e.name);
    ASSERT_NE(c, nullptr) << e.name << " is missing from content/audio";
    EXPECT_EQ(c->loop, e.loop);
    EXPECT_GE(c->Seconds(), e.minSeconds);
    EXPECT_LE(c->Seconds(), e.maxSeconds);
    // Comes before the peak is taken, since Peak passes over NaN samples and would not show them.
    for (float s : c->samples) ASSERT_TRUE(std::isfinite(s));
    const float peak = Peak(c->samples);
    EXPECT_LE(peak, 0.951f);
    EXPECT_GT(peak, 0.1f) << "too quiet to be heard over the game";
    if (!e.loop) {
        EXPECT_LT(std::fabs(c->samples.front()), 1e-3f);
        EXPECT_LT(std::fabs(c->samples.back()), 1e-3f);
        // The first and last 1 ms stay far below the clip's peak: it fades in and out.
        const size_t edge = static_cast<size_t>(0.001 * c->sampleRate);
        // Walks inwards from both ends at once. At 44100 Hz this covers 44 samples on each side,
        // and with a peak of 0.8 each of them must stay below 0.4.
        for (size_t i = 0; i < edge; ++i) {
            ASSERT_LT(std::fabs(c->samples[i]), 0.5f * peak) << "start of " << e.name;
            ASSERT_LT(std::fabs(c->samples[c->samples.size() - 1 - i]), 0.5f * peak) << "end of " << e.name;
        }
    } else {
        // Seamless: the jump from the last sample back to the first is an ordinary one.
        float seam = std::fabs(c->samples.back() - c->samples.front());
        // Measured against the clip's own typical step, so a noisy loop may have a larger seam
        // than a smooth one. The added 1e-3 leaves a very smooth loop a little room.
        EXPECT_LT(seam, 4 * RmsJump(c->samples) + 1e-3f) << "seam of " << e.name;
        // The seam may not be the biggest jump in the clip either.
        EXPECT_LE(seam, MaxJump(c->samples));
    }
}

// The clip name becomes part of the test name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Clips, SoundContentClip,
    ::testing::Values(Expected{"PaintSplash", false, 0.2, 1.0}, Expected{"Punches1", false, 0.1, 0.6},
                      Expected{"Punches2", false, 0.1, 0.6}, Expected{"Punches3", false, 0.1, 0.6},
                      Expected{"MaleLaughs1", false, 0.4, 1.5}, Expected{"MaleLaughs2", false, 0.4, 1.5},
                      Expected{"MaleLaughs3", false, 0.4, 1.5}, Expected{"Angry", false, 0.2, 0.8},
                      Expected{"Exclaim", false, 0.1, 0.6}, Expected{"Spray", true, 0.5, 2.0},
                      Expected{"CarStart", false, 1.0, 2.5}, Expected{"CarRun", true, 0.5, 2.0},
                      Expected{"Alarm", false, 0.5, 2.0}, Expected{"Catching1", false, 0.5, 2.5},
                      Expected{"Catching2", false, 0.5, 2.5}, Expected{"Fill", false, 1.4, 1.7},
                      Expected{"ComboStar1", false, 0.3, 1.2}, Expected{"ComboStar2", false, 0.3, 1.2},
                      Expected{"ComboStar3", false, 0.3, 1.2}, Expected{"LevelComplete", false, 1.5, 3.5},
                      Expected{"GameOver", false, 1.5, 3.5}, Expected{"Footstep1", false, 0.03, 0.3},
                      Expected{"Footstep2", false, 0.03, 0.3}, Expected{"Theme1", true, 3.0, 8.0},
                      Expected{"Theme2", true, 3.0, 8.0}, Expected{"Chase", true, 3.0, 8.0},
                      Expected{"Click", false, 0.01, 0.2}, Expected{"Whoosh", false, 0.2, 0.8},
                      Expected{"Smash", false, 0.5, 1.5}, Expected{"Coin", false, 0.2, 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundContent, StarChimesRiseInPitch) {
    // Each star sounds higher than the one before: compare zero-crossing rates of the ring.
    double previous = 0;
    // The order matters, as each rate is compared with the one before; the first only has to be
    // above 0. The range ends at 0.3 s, the shortest length the table allows for these clips.
    for (const char* name : {"ComboStar1", "ComboStar2", "ComboStar3"}) {
        const SynthClip* c = Library().Find(name);
        ASSERT_NE(c, nullptr);
        double rate = synth_test::CrossingRate(c->samples, c->sampleRate, 0.1, 0.3);
        EXPECT_GT(rate, previous) << name;
        previous = rate;
    }
}

// The damage counting up on the result screen: coins dropping in one after another (separate
// clinks, not one long tone), each a little higher than the last.
TEST(SoundContent, FillIsCoinsDroppingInEachHigherThanTheLast) {
    const SynthClip* c = Library().Find("Fill");
    ASSERT_NE(c, nullptr);
    // Whole samples per window: 441 at 44100 Hz. Window i is later taken to start at i * 0.01 s,
    // which holds exactly when the rate divides by 100.
    const int window = c->sampleRate / 100;  // 10 ms
    std::vector<double> level;
    // Turns the clip into one RMS level per window; an incomplete window at the end is dropped.
    for (size_t i = 0; i + size_t(window) <= c->samples.size(); i += size_t(window)) {
        double sum = 0;
        for (int k = 0; k < window; ++k) sum += double(c->samples[i + size_t(k)]) * c->samples[i + size_t(k)];
        level.push_back(std::sqrt(sum / window));
    }
    // The thresholds below are shares of this level, so the count does not depend on how loud the
    // clip is.
    double loudest = *std::max_element(level.begin(), level.end());
    std::vector<double> onsets;  // seconds
    // Starts as quiet so that a clink in the very first window counts.
    bool quiet = true;
    for (size_t i = 0; i < level.size(); ++i) {
        // Two thresholds keep a ripple within one clink from counting twice. With a loudest level
        // of 0.5, an onset needs more than 0.3, and the next one can come only after the level has
        // dropped below 0.2. One long steady tone would therefore give a single onset.
        if (quiet && level[i] > 0.6 * loudest) {
            onsets.push_back(double(i) * 0.01);
            quiet = false;
        } else if (!quiet && level[i] < 0.4 * loudest) {
            quiet = true;
        }
    }
    // Fatal, because the pitch check below indexes the first and the second-to-last onset.
    ASSERT_GE(onsets.size(), 12u) << "one clink per coin";
    EXPECT_LT(onsets.back() - onsets.front(), 1.6) << "within the count";
    // Pitch: the clinks near the end are well above those at the start.
    double first = synth_test::CrossingRate(c->samples, c->sampleRate, onsets[0], onsets[0] + 0.05);
    // Uses the second-to-last clink, which leaves more room for the 50 ms range before the clip
    // ends; a range cut short would read as a lower pitch.
    double last = synth_test::CrossingRate(c->samples, c->sampleRate, onsets[onsets.size() - 2],
                                           onsets[onsets.size() - 2] + 0.05);
    EXPECT_GT(last, 2.5 * first);
}

TEST(SoundContent, FillRises) {
    const SynthClip* c = Library().Find("Fill");
    ASSERT_NE(c, nullptr);
    // Compares two fixed 0.2 s stretches, without relying on the onset search above. The later one
    // ends at 1.4 s, the shortest length the table allows for this clip.
    EXPECT_GT(synth_test::CrossingRate(c->samples, c->sampleRate, 1.2, 1.4),
              1.6 * synth_test::CrossingRate(c->samples, c->sampleRate, 0.05, 0.25));
}

}  // namespace
