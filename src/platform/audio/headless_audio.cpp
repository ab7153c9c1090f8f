// Headless audio backend: no device, no mixing. Each source keeps a play position that Update
// advances by dt * pitch, so a one-shot ends after clip length / pitch seconds of game time and
// a loop wraps. This is what runs in tests and on machines without a sound card.
#include <cmath>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace engine {
namespace {

// Source numbers index sources_ directly. CreateSource grows the vector, so it has to run before
// any other call that names the source. Clip samples are ignored; a clip's length arrives through
// SetSourceClip.
class HeadlessAudioBackend final : public AudioBackend {
public:
    const char* Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }

    bool LoadClip(uint32_t, const std::vector<float>&, int) override { return true; }
    void UnloadClip(uint32_t) override {}

    bool CreateSource(uint32_t source) override {
        if (source >= sources_.size()) sources_.resize(source + 1);
        sources_[source] = Source{};
        return true;
    }
    void DestroySource(uint32_t source) override { sources_[source] = Source{}; }

    // A new clip rewinds and stops the source but keeps its pitch and loop flag. Without a clip
    // the length is 0, so a played source ends on the next Update.
    void SetSourceClip(uint32_t source, bool hasClip, uint32_t, double clipLength) override {
        Source& s = sources_[source];
        s.running = false;
        s.ended = false;
        s.position = 0;
        s.length = hasClip ? clipLength : 0;
    }
    void SetSourceVolume(uint32_t, float) override {}
    void SetSourcePitch(uint32_t source, float pitch) override { sources_[source].pitch = pitch; }
    void SetSourceLoop(uint32_t source, bool loop) override { sources_[source].loop = loop; }

    void PlaySource(uint32_t source) override {
        Source& s = sources_[source];
        s.position = 0;
        s.running = true;
        s.ended = false;
    }
    void StopSource(uint32_t source) override {
        Source& s = sources_[source];
        s.position = 0;
        s.running = false;
        s.ended = false;
    }
    void PauseSource(uint32_t source) override { sources_[source].running = false; }
    // Resuming does not rewind, so a source that has ended stays ended until it is played again.
    void ResumeSource(uint32_t source) override {
        Source& s = sources_[source];
        if (!s.ended) s.running = true;
    }
    bool HasSourceEnded(uint32_t source) const override { return sources_[source].ended; }
    double SourcePosition(uint32_t source) const override { return sources_[source].position; }

    void SetListenerVolume(float) override {}

    // Example: dt 0.5 at pitch 2 moves a source from 0 to 1.0. If the clip lasts 0.8 seconds, a
    // loop continues at 0.2, while a one-shot is pinned at 0.8 and marked ended.
    void Update(double dt) override {
        for (Source& s : sources_) {
            if (!s.running) continue;
            s.position += dt * s.pitch;
            if (s.position < s.length) continue;
            // The length test keeps fmod from dividing by zero, so a looping source without a clip
            // ends like a one-shot.
            if (s.loop && s.length > 0) {
                // fmod also copes with a step that spans several loops: position 1.0 in a 0.3
                // second clip becomes 0.1.
                s.position = std::fmod(s.position, s.length);
            } else {
                s.position = s.length;
                s.running = false;
                s.ended = true;
            }
        }
    }

private:
    struct Source {
        double position = 0;
        double length = 0;
        float pitch = 1;
        bool loop = false;
        bool running = false;
        bool ended = false;
    };
    std::vector<Source> sources_;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateHeadlessAudioBackend() { return std::make_unique<HeadlessAudioBackend>(); }

}  // namespace engine
