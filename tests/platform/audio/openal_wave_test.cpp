// The real OpenAL backend, heard through OpenAL Soft's wave-file writer: what the game plays
// really reaches the mix, at the volume asked for, and nothing reaches it when muted or paused.
// The writer mixes in real time, so these tests wait on the wall clock for the sound to play.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "platform/audio/wave_driver_env.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/synth/wav_file.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
constexpr double kClipSeconds = 0.3;

std::vector<float> Tone(double seconds, float level) {
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = level * std::sin(6.2831853f * 440.0f * i / kRate);
    // Short fades so the tone itself does not click.
    for (size_t i = 0; i < 200; ++i) {
        s[i] *= i / 200.0f;
        s[s.size() - 1 - i] *= i / 200.0f;
    }
    return s;
}

struct Capture {
    bool endedByItself = false;
    WavData wav;
    double LoudestWindowRms(double window) const {
        const size_t frames = wav.Frames();
        const size_t n = static_cast<size_t>(window * wav.sampleRate);
        double best = 0;
        for (size_t start = 0; start + n <= frames; start += n / 4) {
            double sum = 0;
            for (size_t f = start; f < start + n; ++f) {
                for (int c = 0; c < wav.channels; ++c) {
                    double v = wav.samples[f * wav.channels + c];
                    sum += v * v;
                }
            }
            best = std::max(best, std::sqrt(sum / double(n * wav.channels)));
        }
        return best;
    }
    float Peak() const {
        float p = 0;
        for (float v : wav.samples) p = std::max(p, std::fabs(v));
        return p;
    }
};

// Opens the real device, lets `prepare` set things up, plays a 0.3 s tone, waits until it has
// stopped (or `maxWait`), closes the device and reads what it wrote.
Capture PlayThroughWaveWriter(const std::function<void(AudioDevice&, SourceId)>& prepare, double maxWait = 3.0,
                              const std::function<void(AudioDevice&, SourceId, double)>& during = {}) {
    Capture capture;
    {
        std::unique_ptr<AudioDevice> device = OpenAudio(AudioBackendChoice::Real);
        EXPECT_FALSE(device->IsHeadless()) << "the wave writer should have opened as the sound device";
        if (device->IsHeadless()) return capture;
        ClipId clip = device->LoadClip(Tone(kClipSeconds, 0.5f), kRate, "tone");
        SourceId source = device->CreateSource();
        device->SetClip(source, clip);
        prepare(*device, source);
        device->Play(source);
        const Clock::time_point start = Clock::now();
        double elapsed = 0;
        while (elapsed < maxWait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            device->Update(0.01);
            if (during) during(*device, source, elapsed);
            if (!device->IsPlaying(source)) {
                capture.endedByItself = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // let the writer flush the tail
    }
    std::string error;
    EXPECT_TRUE(ReadWavFile(audio_test::WaveOutputPath(), capture.wav, &error)) << error;
    return capture;
}

class OpenAlWave : public ::testing::Test {
protected:
    void SetUp() override { log::SetQuiet(true); }
    void TearDown() override { log::SetQuiet(false); }
};

TEST_F(OpenAlWave, PlayedClipIsHeardAndEndsByItself) {
    Capture c = PlayThroughWaveWriter([](AudioDevice&, SourceId) {});
    EXPECT_TRUE(c.endedByItself);
    EXPECT_GE(c.wav.Seconds(), kClipSeconds);
    EXPECT_GT(c.LoudestWindowRms(0.2), 0.1);
}

TEST_F(OpenAlWave, SourceVolumeScalesTheMix) {
    Capture full = PlayThroughWaveWriter([](AudioDevice&, SourceId) {});
    Capture quarter = PlayThroughWaveWriter([](AudioDevice& d, SourceId s) { d.SetVolume(s, 0.25f); });
    double ratio = quarter.LoudestWindowRms(0.2) / full.LoudestWindowRms(0.2);
    EXPECT_NEAR(ratio, 0.25, 0.05);
}

TEST_F(OpenAlWave, ListenerVolumeZeroIsSilent) {
    Capture c = PlayThroughWaveWriter([](AudioDevice& d, SourceId) { d.SetListenerVolume(0.0f); });
    EXPECT_TRUE(c.endedByItself);  // it still plays, unheard
    EXPECT_GE(c.wav.Seconds(), kClipSeconds);
    EXPECT_LT(c.Peak(), 1e-4f);
}

TEST_F(OpenAlWave, GlobalPauseIsSilentAndHoldsTheSource) {
    Capture c = PlayThroughWaveWriter([](AudioDevice& d, SourceId) { d.SetPaused(true); }, 0.6);
    EXPECT_FALSE(c.endedByItself);  // held, still counted as playing
    EXPECT_GE(c.wav.Seconds(), 0.5);
    EXPECT_LT(c.Peak(), 1e-4f);
}

TEST_F(OpenAlWave, PausedSourceResumesAndThenEnds) {
    // Pause early for 0.5 s, longer than the clip: an unpaused clip would have ended by then.
    enum { Playing, Paused, Resumed } phase = Playing;
    double pausedAt = 0;
    bool playingAtResume = false;
    Capture c = PlayThroughWaveWriter([](AudioDevice&, SourceId) {}, 3.0,
                                      [&](AudioDevice& d, SourceId s, double t) {
                                          if (phase == Playing && t >= 0.05) {
                                              d.SetPaused(true);
                                              pausedAt = t;
                                              phase = Paused;
                                          } else if (phase == Paused && t - pausedAt >= 0.5) {
                                              playingAtResume = d.IsPlaying(s);
                                              d.SetPaused(false);
                                              phase = Resumed;
                                          }
                                      });
    EXPECT_EQ(phase, Resumed);
    EXPECT_TRUE(playingAtResume);
    EXPECT_TRUE(c.endedByItself);
    EXPECT_GT(c.LoudestWindowRms(0.1), 0.1);
}

TEST_F(OpenAlWave, SecondRealDeviceFallsBackToHeadless) {
    LogCapture capture;
    auto first = OpenAudio(AudioBackendChoice::Real);
    ASSERT_FALSE(first->IsHeadless());
    auto second = OpenAudio(AudioBackendChoice::Real);
    EXPECT_TRUE(second->IsHeadless());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
}

}  // namespace
