/*
 * Checks the synth renderer by measuring the samples it produces, and checks note-name parsing
 * against known frequencies. Most tests build a SynthNote, wrap it in a recipe, pass it to
 * RenderRecipe and compare peaks, jumps between samples or crossing rates with values worked out
 * from the note's settings. Time windows are chosen to fall clear of, or right on, the envelope
 * stage or pitch change under test. The loop tests also compare the last sample with the first,
 * because those two are neighbours when the clip repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/synth/synth_render.h"
#include "platform/synth/clip_checks.h"
#include "support/case_name.h"

namespace {

using namespace engine;
using synth_test::CrossingRate;
using synth_test::MaxJump;
using synth_test::Peak;
using synth_test::PeakIn;
using synth_test::RmsJump;

// The sample counts and per-sample limits below depend on this rate: 2 ms is 44 samples, for
// example.
constexpr int kRate = 22050;

SynthRecipe OneNote(SynthNote n, const char* name = "test") {
    SynthRecipe r;
    r.name = name;
    r.notes.push_back(n);
    return r;
}

// One waveform to run through the click test; name becomes the suffix of the test's name, so it
// must be unique and alphanumeric.
struct WaveCase {
    Waveform wave;
    const char* name;
    bool smooth;  // the waveform itself has no steps, so any large jump would be a click
};

class NoClickTest : public ::testing::TestWithParam<WaveCase> {};

// A note asking for no attack and no release still starts and ends at silence and ramps in:
// the renderer enforces a minimum envelope.
TEST_P(NoClickTest, HardEdgedNoteStartsAndEndsSilentAndRampsIn) {
    SynthNote n;
    n.waveform = GetParam().wave;
    n.frequency = 440;
    n.gain = 0.8f;
    n.duration = 0.25f;
    // Order is attack, decay, sustain, release. Full sustain with zero times asks for a plain
    // on/off gate, the shape most likely to click.
    n.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
    SynthClip clip = RenderRecipe(OneNote(n), kRate);
    // 0.25 s is about 5,500 samples. The check must be an ASSERT, because front, back and the
    // attack loop below need samples to read.
    ASSERT_GT(clip.samples.size(), 1000u);

    EXPECT_LT(std::fabs(clip.samples.front()), 1e-3f);
    EXPECT_LT(std::fabs(clip.samples.back()), 1e-3f);
    // Inside the 2 ms minimum attack the level stays under a straight ramp to full gain.
    const size_t attack = static_cast<size_t>(0.002 * kRate);
    for (size_t i = 0; i < attack; ++i) {
        // The allowance is 20% plus 16 samples of slack: 0.96 x 16 / 44 = 0.35 at sample 0. It
        // passes the full gain of 0.8 at sample 21, so the first 21 samples are the ones that
        // really test the ramp. Evaluation runs left to right in float, so the division by attack
        // is not an integer one.
        EXPECT_LE(std::fabs(clip.samples[i]), 0.8f * 1.2f * (i + 16) / attack) << "sample " << i;
    }
    // The 5 ms minimum release has almost reached silence in its last half millisecond.
    EXPECT_LT(PeakIn(clip.samples, kRate, clip.Seconds() - 0.0005, clip.Seconds()), 0.8f * 0.2f);
    // Without a lower bound, a silent clip would pass every limit above.
    EXPECT_GT(Peak(clip.samples), 0.5f);
    if (GetParam().smooth) {
        // A 440 Hz wave at 0.8 moves at most about 0.1 (sine) / 0.13 (triangle) per sample.
        EXPECT_LT(MaxJump(clip.samples), 0.16f);
    }
}

INSTANTIATE_TEST_SUITE_P(Waves, NoClickTest,
                         ::testing::Values(WaveCase{Waveform::Sine, "sine", true},
                                           WaveCase{Waveform::Triangle, "triangle", true},
                                           WaveCase{Waveform::Square, "square", false},
                                           WaveCase{Waveform::Saw, "saw", false},
                                           WaveCase{Waveform::Noise, "noise", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Release is added after the duration: 0.6 + 0.2 gives the 0.8 s clip. Attack peaks at 0.1 s,
// decay ends at 0.2 s, and sustain holds until 0.6 s.
TEST(SynthRender, EnvelopeFollowsAttackDecaySustainRelease) {
    SynthNote n;
    n.frequency = 500;
    n.gain = 0.8f;
    n.duration = 0.6f;
    n.envelope = {0.1f, 0.1f, 0.5f, 0.2f};
    SynthClip clip = RenderRecipe(OneNote(n), kRate);
    EXPECT_NEAR(clip.Seconds(), 0.8, 0.01);
    // After 0.02 s of a 0.1 s attack a straight ramp reaches 0.8 x 0.2 = 0.16, just under the
    // limit.
    EXPECT_LT(PeakIn(clip.samples, kRate, 0.0, 0.02), 0.2f);              // rising
    EXPECT_NEAR(PeakIn(clip.samples, kRate, 0.095, 0.105), 0.8f, 0.05f);  // top of the attack
    EXPECT_NEAR(PeakIn(clip.samples, kRate, 0.3, 0.55), 0.4f, 0.03f);     // sustain at half
    // At 0.75 s a straight release from 0.4 would still stand at 0.1, so this limit needs a
    // release that falls faster than a straight line.
    EXPECT_LT(PeakIn(clip.samples, kRate, 0.75, 0.8), 0.05f);             // released
}

TEST(SynthRender, PitchMatchesFrequencyAndSweeps) {
    SynthNote steady;
    steady.frequency = 440;
    steady.duration = 1.0f;
    SynthClip a = RenderRecipe(OneNote(steady), kRate);
    // The window leaves out both ends of the note, where the envelope makes the wave faint.
    EXPECT_NEAR(CrossingRate(a.samples, kRate, 0.1, 0.9), 440.0, 3.0);

    SynthNote sweep = steady;
    sweep.frequency = 200;
    sweep.frequencyEnd = 800;
    sweep.sweepTime = 1.0f;
    SynthClip b = RenderRecipe(OneNote(sweep), kRate);
    // One cycle more or less in a 0.1 s window is 10 Hz, against 1.25 Hz over the 0.8 s used
    // above, hence the wider tolerances. The expected values are the pitch at the middle of each
    // window: about 214 Hz at 0.05 s and 746 Hz at 0.95 s.
    double early = CrossingRate(b.samples, kRate, 0.0, 0.1);
    double late = CrossingRate(b.samples, kRate, 0.9, 1.0);
    EXPECT_NEAR(early, 200 * std::pow(4.0, 0.05), 20.0);  // exponential: 2 octaves over 1 s
    EXPECT_NEAR(late, 200 * std::pow(4.0, 0.95), 40.0);
}

// The first window sits early in the 0.5 s glide, when the pitch has barely left 200 Hz. The
// second starts after the glide is over and must read the note's own frequency.
TEST(SynthRender, GlideStartsFromTheGivenPitch) {
    SynthNote n;
    n.frequency = 800;
    n.glideFrom = 200;
    n.glideTime = 0.5f;
    n.duration = 1.0f;
    SynthClip c = RenderRecipe(OneNote(n), kRate);
    EXPECT_LT(CrossingRate(c.samples, kRate, 0.0, 0.08), 300.0);
    EXPECT_NEAR(CrossingRate(c.samples, kRate, 0.6, 0.95), 800.0, 5.0);
}

// The samples are compared exactly, with no tolerance, so any random state carried from one render
// to the next would show up here.
TEST(SynthRender, IsDeterministicAndSeedChangesNoise) {
    SynthNote n;
    n.waveform = Waveform::Noise;
    n.duration = 0.2f;
    SynthClip a = RenderRecipe(OneNote(n), kRate);
    SynthClip b = RenderRecipe(OneNote(n), kRate);
    EXPECT_EQ(a.samples, b.samples);
    n.seed = 99;
    SynthClip c = RenderRecipe(OneNote(n), kRate);
    EXPECT_NE(a.samples, c.samples);
}

TEST(SynthRender, LowPassDarkensNoise) {
    SynthNote n;
    n.waveform = Waveform::Noise;
    n.frequency = 0;  // white
    n.duration = 0.5f;
    // Rendered before lowpass is set, so the two clips differ in the filter alone.
    SynthClip bright = RenderRecipe(OneNote(n), kRate);
    n.lowpass = 400;
    SynthClip dark = RenderRecipe(OneNote(n), kRate);
    // Sample-to-sample movement measures high-frequency content.
    EXPECT_LT(RmsJump(dark.samples), 0.2f * RmsJump(bright.samples));
}

// Eight identical notes starting together add up in phase, to eight times the level of one. The
// whole mix must be brought down to a peak of about 0.95; the lower bound catches a renderer that
// turns it down too far.
TEST(SynthRender, LoudMixIsScaledBelowClipping) {
    SynthRecipe r;
    r.name = "loud";
    for (int i = 0; i < 8; ++i) {
        SynthNote n;
        n.frequency = 220;
        n.gain = 1.0f;
        n.duration = 0.2f;
        r.notes.push_back(n);
    }
    SynthClip c = RenderRecipe(r, kRate);
    EXPECT_LE(Peak(c.samples), 0.951f);
    EXPECT_GT(Peak(c.samples), 0.9f);
}

TEST(SynthRender, LoopFoldsRingingTailOntoTheStartAndKeepsItsLength) {
    SynthRecipe r;
    r.name = "loop";
    r.loop = true;
    r.length = 1.0f;
    SynthNote n;
    n.start = 0.8f;
    n.duration = 0.3f;  // rings 0.1 s past the end, plus its release
    n.frequency = 300;
    r.notes.push_back(n);
    SynthClip c = RenderRecipe(r, kRate);
    // The note runs to 1.1 s plus release, yet the clip stays at exactly 1 s. The overhang is
    // added at the start, so the loop's timing does not drift.
    EXPECT_EQ(c.samples.size(), static_cast<size_t>(kRate));
    EXPECT_TRUE(c.loop);
    EXPECT_GT(PeakIn(c.samples, kRate, 0.0, 0.05), 0.3f);   // the tail, heard at the start
    EXPECT_LT(PeakIn(c.samples, kRate, 0.3, 0.75), 1e-6f);  // nothing plays in between
    // Wrapping from the last sample to the first is as smooth as the rest of the wave.
    EXPECT_LT(std::fabs(c.samples.back() - c.samples.front()), 2 * MaxJump(c.samples) + 1e-4f);
}

// A drone gives no duration of its own here; the recipe's length decides the sample count, 0.5 x
// 22050 = 11025.
TEST(SynthRender, DroneLoopHasNoSeamAndNoDip) {
    SynthRecipe r;
    r.name = "drone";
    r.loop = true;
    r.length = 0.5f;
    SynthNote n;
    n.drone = true;
    n.frequency = 446;  // not a whole number of cycles in the loop: the cross-fade must hide it
    n.gain = 0.5f;
    r.notes.push_back(n);
    SynthClip c = RenderRecipe(r, kRate);
    ASSERT_EQ(c.samples.size(), static_cast<size_t>(0.5 * kRate));
    EXPECT_GT(std::fabs(c.samples.front()), 0.0f);  // a drone is already sounding at the start
    // On repeat, the step from the last sample to the first is just one more step of the wave, so
    // it is judged against the largest step found inside the clip.
    float seam = std::fabs(c.samples.back() - c.samples.front());
    EXPECT_LT(seam, 1.5f * MaxJump(c.samples) + 1e-4f);
    // The start must hold its level as well as the middle does, or the drone would audibly dip on
    // every repeat.
    EXPECT_GT(PeakIn(c.samples, kRate, 0.0, 0.06), 0.3f);
    EXPECT_GT(PeakIn(c.samples, kRate, 0.2, 0.3), 0.45f);
}

// 0.5 s plus 0.1 s of release gives 13,230 samples at 22050 and 26,460 at 44100. Two samples of
// slack allow for rounding.
TEST(SynthRender, SampleRateSetsTheSampleCount) {
    SynthNote n;
    n.duration = 0.5f;
    n.envelope.release = 0.1f;
    EXPECT_NEAR(RenderRecipe(OneNote(n), 22050).samples.size(), 0.6 * 22050, 2);
    EXPECT_NEAR(RenderRecipe(OneNote(n), 44100).samples.size(), 0.6 * 44100, 2);
}

// Notes built in code do not pass through the JSON parser's range checks, so the renderer must
// cope alone. NaN compares false with everything, which lets it slip through a simple range test,
// and an infinite duration must end up capped at kMaxClipSeconds.
TEST(SynthRender, NonFiniteValuesFromCodeRenderFiniteSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SynthNote n;
    n.start = nan;
    n.duration = inf;
    n.frequency = nan;
    n.lowpass = nan;
    n.envelope.attack = nan;
    SynthRecipe r = OneNote(n);
    r.length = nan;
    SynthClip c = RenderRecipe(r, kRate);
    // An empty clip would pass the loop below without checking anything.
    ASSERT_FALSE(c.samples.empty());
    EXPECT_LE(c.Seconds(), kMaxClipSeconds + 0.01);
    for (float s : c.samples) ASSERT_TRUE(std::isfinite(s));
}

TEST(SynthRender, EmptyRecipeIsAShortSilence) {
    SynthRecipe r;
    r.name = "nothing";
    SynthClip c = RenderRecipe(r, kRate);
    EXPECT_EQ(c.name, "nothing");
    EXPECT_NEAR(c.Seconds(), kSilentClipSeconds, 1e-3);
    EXPECT_EQ(Peak(c.samples), 0.0f);
}

struct NoteNameCase {
    const char* name;
    float hz;  // 0 = not a note
};

class NoteNameTest : public ::testing::TestWithParam<NoteNameCase> {};

TEST_P(NoteNameTest, Frequency) {
    auto f = NoteFrequency(GetParam().name);
    if (GetParam().hz == 0) {
        EXPECT_FALSE(f.has_value());
    } else {
        ASSERT_TRUE(f.has_value());
        // The tolerance is relative, 0.01% of the pitch, so low and high notes are held to equal
        // accuracy. Neighbouring semitones are about 6% apart and cannot be confused.
        EXPECT_NEAR(*f, GetParam().hz, GetParam().hz * 1e-4);
    }
}

// Covers sharps and flats naming the same pitch (C#5 and Db5), a lower-case letter, and the
// negative octave: C-1 is 69 semitones below A4, 440 x 2^(-69/12) = 8.1758 Hz. Rejected are an
// unknown letter, a missing octave, a two-digit octave, the empty string and anything below C-1.
// CaseName is needed because GoogleTest does not accept '#', '-' or an empty string as a test
// name.
INSTANTIATE_TEST_SUITE_P(Names, NoteNameTest,
                         ::testing::Values(NoteNameCase{"A4", 440}, NoteNameCase{"A5", 880},
                                           NoteNameCase{"C4", 261.6256f}, NoteNameCase{"C#5", 554.3653f},
                                           NoteNameCase{"Db5", 554.3653f}, NoteNameCase{"Bb3", 233.0819f},
                                           NoteNameCase{"C-1", 8.1758f}, NoteNameCase{"e2", 82.4069f},
                                           NoteNameCase{"H4", 0}, NoteNameCase{"A", 0}, NoteNameCase{"A44", 0},
                                           NoteNameCase{"A#", 0}, NoteNameCase{"", 0}, NoteNameCase{"C-2", 0}),
                         [](const auto& info) { return havoc_test::CaseName(info.param.name); });

}  // namespace
