/*
 * Drives the silent audio backend by hand and checks its timing frame by frame, since playback
 * moves on when a test calls Update. A test loads a clip, creates a source, joins them with
 * SetClip and then calls Play; the order matters, because Play without a clip starts nothing.
 * Results are read back in two ways: through getters such as IsPlaying and PlaybackPosition, and
 * through the list of events the device records. Other tests cover handles that outlive what they
 * named, out-of-range input and the fallback when a named sound device does not exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "support/case_name.h"

namespace {

using namespace engine;

constexpr int kRate = 22050;
// Frame steps that are exact in binary, so "ends after N frames" is exact too.
constexpr double kDt = 1.0 / 64.0;

// Makes a 440 Hz sine, one float per sample. The sample count is cut down to a whole number: 0.5 s
// gives exactly 11025 samples, but 0.25 s gives 5512, slightly less than a quarter second.
std::vector<float> Tone(double seconds, float level = 0.5f) {
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = level * std::sin(6.2831853f * 440.0f * i / kRate);
    return s;
}

// Each test gets a fresh device, so its event list, clock and slots start empty and exact event
// counts can be checked.
class HeadlessAudio : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
        device = OpenAudio(AudioBackendChoice::Headless);
    }
    void TearDown() override { log::SetQuiet(false); }

    // Counts the Update calls up to and including the one that ends the source. The limit turns a
    // source that does not stop into a failed comparison with -1 instead of a hang. A source that
    // is already stopped gives 1, so check that it is playing first.
    int FramesUntilStopped(SourceId s, int limit = 10000) {
        for (int i = 1; i <= limit; ++i) {
            device->Update(kDt);
            if (!device->IsPlaying(s)) return i;
        }
        return -1;
    }

    // Returns copies in the order recorded, so a result stays usable while further calls add
    // events.
    std::vector<AudioEvent> EventsOf(AudioEventType type) const {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : device->Events()) {
            if (e.type == type) out.push_back(e);
        }
        return out;
    }

    std::unique_ptr<AudioDevice> device;
};

TEST_F(HeadlessAudio, OpensHeadlessWithoutWarnings) {
    // Captures from here on, so the count covers this opening and not the one in SetUp. Two
    // headless devices may be open at once.
    LogCapture capture;
    auto d = OpenAudio(AudioBackendChoice::Headless);
    EXPECT_TRUE(d->IsHeadless());
    EXPECT_STREQ(d->BackendName(), "headless");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(HeadlessAudio, NewSourceDefaults) {
    SourceId s = device->CreateSource();
    ASSERT_TRUE(s);
    EXPECT_TRUE(device->IsSourceValid(s));
    // An id converts to false when it names nothing, which is how a source without a clip reports
    // itself.
    EXPECT_FALSE(device->GetClip(s));
    EXPECT_EQ(device->GetVolume(s), 1.0f);
    EXPECT_EQ(device->GetPitch(s), 1.0f);
    EXPECT_FALSE(device->IsLooping(s));
    EXPECT_FALSE(device->IsPlaying(s));
}

TEST_F(HeadlessAudio, PlayIsRecordedWithClipNameAndVolume) {
    ClipId clip = device->LoadClip(Tone(0.5), kRate, "PaintSplash");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->SetVolume(s, 0.6f);
    device->SetPitch(s, 1.25f);
    device->Play(s);
    auto plays = EventsOf(AudioEventType::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clipName, "PaintSplash");
    EXPECT_EQ(plays[0].clip, clip);
    EXPECT_EQ(plays[0].source, s);
    // The event carries the settings in force when Play was called, including the listener volume,
    // so a test need not piece them together from earlier events.
    EXPECT_FLOAT_EQ(plays[0].volume, 0.6f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.25f);
    EXPECT_FLOAT_EQ(plays[0].listenerVolume, 1.0f);
    EXPECT_EQ(EventsOf(AudioEventType::SetVolume).size(), 1u);
    EXPECT_DOUBLE_EQ(device->ClipLength(clip), 0.5);
    EXPECT_EQ(device->ClipName(clip), "PaintSplash");
}

struct TimingCase {
    double clipSeconds;
    float pitch;
    int frames;  // Update(1/64 s) calls until the source has stopped
};

class HeadlessTiming : public HeadlessAudio, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(HeadlessTiming, OneShotStopsByItselfAfterLengthOverPitch) {
    const TimingCase& c = GetParam();
    ClipId clip = device->LoadClip(Tone(c.clipSeconds), kRate, "tone");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->SetPitch(s, c.pitch);
    device->Play(s);
    EXPECT_TRUE(device->IsPlaying(s));
    EXPECT_EQ(FramesUntilStopped(s), c.frames);
    auto ended = EventsOf(AudioEventType::Ended);
    ASSERT_EQ(ended.size(), 1u);
    // The end is stamped with the clock after the step that passed it, not with the exact moment:
    // 43 / 64 = 0.671875 for the case above.
    EXPECT_DOUBLE_EQ(ended[0].time, c.frames * kDt);
    device->Update(kDt);
    EXPECT_EQ(EventsOf(AudioEventType::Ended).size(), 1u);  // reported once
}

// The 0.25 s clip loses half a sample to rounding, but at pitch 0.25 it still ends between frames
// 63 and 64. Names are built from length and pitch, so each pair must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, HeadlessTiming,
                         ::testing::Values(TimingCase{1.0, 1.0f, 64}, TimingCase{1.0, 2.0f, 32},
                                           TimingCase{1.0, 0.5f, 128}, TimingCase{0.5, 1.0f, 32},
                                           TimingCase{0.25, 0.25f, 64}, TimingCase{2.0, 3.0f, 43}),
                         [](const auto& info) {
                             return havoc_test::CaseName(info.param.clipSeconds, "s_at_pitch", info.param.pitch);
                         });

TEST_F(HeadlessAudio, LoopKeepsPlayingAndWraps) {
    ClipId clip = device->LoadClip(Tone(0.5), kRate, "loop");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->SetLoop(s, true);
    device->Play(s);
    for (int i = 0; i < 100; ++i) device->Update(kDt);  // 1.5625 s
    EXPECT_TRUE(device->IsPlaying(s));
    // 1.5625 s is three passes of 0.5 s plus 0.0625 s. Wrapping does not count as ending, so no
    // Ended event appears.
    EXPECT_NEAR(device->PlaybackPosition(s), 0.0625, 1e-9);
    EXPECT_TRUE(EventsOf(AudioEventType::Ended).empty());
    // Turning the loop off lets it run to the end of the current pass.
    device->SetLoop(s, false);
    // 0.5 - 0.0625 = 0.4375 s is left, which is 28 frames.
    EXPECT_EQ(FramesUntilStopped(s), 28);
}

TEST_F(HeadlessAudio, StopAndRestart) {
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->Play(s);
    for (int i = 0; i < 40; ++i) device->Update(kDt);
    device->Play(s);  // restarts from the beginning
    EXPECT_EQ(device->PlaybackPosition(s), 0.0);
    // Had Play carried on from frame 40, just 24 frames would be left.
    EXPECT_EQ(FramesUntilStopped(s), 64);

    device->Play(s);
    device->Update(kDt);
    device->Stop(s);
    EXPECT_FALSE(device->IsPlaying(s));
    EXPECT_EQ(device->PlaybackPosition(s), 0.0);
    // Neither restarting a playing source nor letting it run out is recorded as a Stop; the
    // explicit call is.
    EXPECT_EQ(EventsOf(AudioEventType::Stop).size(), 1u);
}

// A paused source still counts as playing, so code waiting for a sound to finish keeps waiting
// through a pause.
TEST_F(HeadlessAudio, GlobalPauseHoldsSourcesWhereTheyWere) {
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId a = device->CreateSource();
    SourceId b = device->CreateSource();
    device->SetClip(a, clip);
    device->SetClip(b, clip);
    device->Play(a);
    for (int i = 0; i < 32; ++i) device->Update(kDt);  // a is half way
    device->SetPaused(true);
    EXPECT_TRUE(device->IsPaused());
    device->Play(b);                                    // started during the pause: waits at the start
    for (int i = 0; i < 640; ++i) device->Update(kDt);  // 10 s of paused game
    EXPECT_TRUE(device->IsPlaying(a));
    EXPECT_TRUE(device->IsPlaying(b));
    EXPECT_DOUBLE_EQ(device->PlaybackPosition(a), 0.5);
    EXPECT_DOUBLE_EQ(device->PlaybackPosition(b), 0.0);

    device->SetPaused(false);
    EXPECT_EQ(FramesUntilStopped(a), 32);  // the rest of a
    EXPECT_TRUE(device->IsPlaying(b));
    EXPECT_EQ(FramesUntilStopped(b), 32);  // b started at the resume, 32 frames already gone
    EXPECT_EQ(EventsOf(AudioEventType::Pause).size(), 1u);
    EXPECT_EQ(EventsOf(AudioEventType::Resume).size(), 1u);
    device->SetPaused(false);  // already running: nothing to record
    EXPECT_EQ(EventsOf(AudioEventType::Resume).size(), 1u);
}

TEST_F(HeadlessAudio, StopDuringPauseStaysStoppedAfterResume) {
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->Play(s);
    device->SetPaused(true);
    // Resume must bring back just the sources the pause was holding. One stopped meanwhile has to
    // lose its place among them.
    device->Stop(s);
    device->SetPaused(false);
    device->Update(kDt);
    EXPECT_FALSE(device->IsPlaying(s));
}

TEST_F(HeadlessAudio, StaleSourceHandlesAreIgnored) {
    LogCapture capture;
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId old = device->CreateSource();
    device->DestroySource(old);
    EXPECT_FALSE(device->IsSourceValid(old));
    // A handle is a slot index plus a generation. Reusing the slot changes the generation, which
    // is what keeps the old handle from reaching the new source.
    SourceId reused = device->CreateSource();  // takes the same slot
    EXPECT_EQ(reused.index, old.index);
    EXPECT_NE(reused.generation, old.generation);
    device->SetClip(reused, clip);
    // Clears what the set-up recorded, so the empty list checked below speaks for the stale calls
    // alone.
    device->ClearEvents();

    device->SetClip(old, clip);
    // If only the index were compared, this would turn the new source down to 0.1.
    device->SetVolume(old, 0.1f);
    device->Play(old);
    device->Play(old);
    device->DestroySource(old);
    EXPECT_FALSE(device->IsPlaying(reused));
    EXPECT_EQ(device->GetVolume(reused), 1.0f);
    EXPECT_TRUE(device->IsSourceValid(reused));
    EXPECT_TRUE(device->Events().empty());
    // A stale handle reads as volume 0, unlike the default of 1 on a live source.
    EXPECT_EQ(device->GetVolume(old), 0.0f);
    EXPECT_FALSE(device->IsPlaying(old));
    // One warning per kind of call, not one per call.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Play was given a destroyed source"), 1);

    // An empty id and an index far beyond the slots in use are ignored in the same way and leave
    // no event.
    device->Play(SourceId{});
    device->Play(SourceId{999, 1});
    EXPECT_TRUE(device->Events().empty());
}

TEST_F(HeadlessAudio, UnloadingAClipStopsItsSourcesAndStalesTheHandle) {
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->Play(s);
    // Unloading also detaches the clip from the source, so no source is left holding samples that
    // are gone.
    device->UnloadClip(clip);
    EXPECT_FALSE(device->IsClipValid(clip));
    EXPECT_FALSE(device->IsPlaying(s));
    EXPECT_FALSE(device->GetClip(s));
    EXPECT_EQ(device->ClipLength(clip), 0.0);

    ClipId next = device->LoadClip(Tone(0.5), kRate, "next");  // reuses the slot
    EXPECT_EQ(next.index, clip.index);
    // The old id now shares its index with "next"; without the generation check the source would
    // quietly receive the wrong clip.
    device->SetClip(s, clip);  // stale: ignored
    EXPECT_FALSE(device->GetClip(s));
    device->Play(s);  // no clip: nothing plays
    EXPECT_FALSE(device->IsPlaying(s));
    // The one event is from the Play before the unload, as a Play that starts nothing is not
    // recorded.
    EXPECT_EQ(EventsOf(AudioEventType::Play).size(), 1u);
}

TEST_F(HeadlessAudio, ChangingTheClipStopsTheSource) {
    ClipId a = device->LoadClip(Tone(1.0), kRate, "a");
    ClipId b = device->LoadClip(Tone(1.0), kRate, "b");
    SourceId s = device->CreateSource();
    device->SetClip(s, a);
    device->Play(s);
    // The position belonged to the old clip, so the swap stops the source and the new clip needs
    // its own Play.
    device->SetClip(s, b);
    EXPECT_FALSE(device->IsPlaying(s));
    device->Play(s);
    EXPECT_EQ(EventsOf(AudioEventType::Play).back().clipName, "b");
}

// One input goes to three setters. Both volumes are held to 0 to 1 and pitch to 0.1 to 3; the
// lower pitch limit is above zero, so length / pitch stays finite.
struct ClampCase {
    float in;
    float volume;
    float pitch;
};

class HeadlessClamp : public HeadlessAudio, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(HeadlessClamp, VolumePitchAndListenerVolumeStayInRange) {
    SourceId s = device->CreateSource();
    device->SetVolume(s, GetParam().in);
    device->SetPitch(s, GetParam().in);
    device->SetListenerVolume(GetParam().in);
    EXPECT_FLOAT_EQ(device->GetVolume(s), GetParam().volume);
    EXPECT_FLOAT_EQ(device->GetPitch(s), GetParam().pitch);
    EXPECT_FLOAT_EQ(device->ListenerVolume(), GetParam().volume);
    EXPECT_FLOAT_EQ(EventsOf(AudioEventType::SetListenerVolume).back().listenerVolume, GetParam().volume);
}

// Values that are not finite are replaced, not clamped: infinity gives volume 0 and pitch 1, where
// clamping would give 1 and 3.
INSTANTIATE_TEST_SUITE_P(Cases, HeadlessClamp,
                         ::testing::Values(ClampCase{-1.0f, 0.0f, 0.1f}, ClampCase{0.0f, 0.0f, 0.1f},
                                           ClampCase{0.5f, 0.5f, 0.5f}, ClampCase{1.0f, 1.0f, 1.0f},
                                           ClampCase{2.0f, 1.0f, 2.0f}, ClampCase{7.0f, 1.0f, 3.0f},
                                           ClampCase{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
                                           ClampCase{std::numeric_limits<float>::infinity(), 0.0f, 1.0f}),
                         [](const auto& info) { return havoc_test::CaseName("set", info.param.in); });

TEST_F(HeadlessAudio, BadClipDataFailsCleanly) {
    LogCapture capture;
    EXPECT_FALSE(device->LoadClip({}, kRate, "empty"));
    EXPECT_FALSE(device->LoadClip(Tone(0.1), 0, "no rate"));
    EXPECT_FALSE(device->LoadClip(Tone(0.1), 1000000, "huge rate"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 3);
    // A refused load logs one error and leaves no half-made clip behind.
    EXPECT_EQ(device->ClipCount(), 0);

    // Bad samples do not refuse the clip, unlike an empty list or a bad rate. The NaN and the two
    // oversized values share one warning.
    std::vector<float> wild = {0.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f, -3.0f};
    ClipId clip = device->LoadClip(wild, kRate, "wild");
    EXPECT_TRUE(clip);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "wild"), 1);
}

TEST_F(HeadlessAudio, UpdateIgnoresBadTimeSteps) {
    ClipId clip = device->LoadClip(Tone(1.0), kRate, "tone");
    SourceId s = device->CreateSource();
    device->SetClip(s, clip);
    device->Play(s);
    device->Update(-5.0);
    // NaN slips past a "less than zero" test, and once added to the clock it would stay there for
    // good. Both bad steps leave the time at 0.
    device->Update(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(device->IsPlaying(s));
    EXPECT_EQ(device->Time(), 0.0);
}

// Asking for a device name that should not exist makes the real backend fail to open even on a
// machine with sound.
TEST_F(HeadlessAudio, MissingDeviceFallsBackToHeadlessWithOneWarning) {
    LogCapture capture;
    AudioOptions options;
    options.backend = AudioBackendChoice::Real;
    options.deviceName = "No Such Sound Card";
    auto d = OpenAudio(options);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsHeadless());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    // With the total also 1, this shows that the single warning is the one that mentions the
    // fallback.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "headless"), 1);
    // And it works like any headless device.
    ClipId clip = d->LoadClip(Tone(0.25), kRate, "tone");
    SourceId s = d->CreateSource();
    d->SetClip(s, clip);
    d->Play(s);
    EXPECT_TRUE(d->IsPlaying(s));
}

}  // namespace
