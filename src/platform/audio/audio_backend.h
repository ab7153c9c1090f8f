// The small template each audio backend fills. AudioDevice owns the handles, validation,
// clamping and event list; a backend only moves sound. Slots are 0-based and always valid when
// a backend is called. Internal to the audio piece.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual const char* Name() const = 0;
    virtual bool IsHeadless() const = 0;

    // `samples` are already clamped to -1..1.
    virtual bool LoadClip(uint32_t clip, const std::vector<float>& samples, int sampleRate) = 0;
    virtual void UnloadClip(uint32_t clip) = 0;

    virtual bool CreateSource(uint32_t source) = 0;
    virtual void DestroySource(uint32_t source) = 0;
    // hasClip false clears the clip. The source is stopped first.
    virtual void SetSourceClip(uint32_t source, bool hasClip, uint32_t clip, double clipLength) = 0;
    virtual void SetSourceVolume(uint32_t source, float volume) = 0;
    virtual void SetSourcePitch(uint32_t source, float pitch) = 0;
    virtual void SetSourceLoop(uint32_t source, bool loop) = 0;
    virtual void PlaySource(uint32_t source) = 0;  // from the start
    virtual void StopSource(uint32_t source) = 0;
    virtual void PauseSource(uint32_t source) = 0;
    virtual void ResumeSource(uint32_t source) = 0;
    // True once a started one-shot has played to its end (not while paused).
    virtual bool HasSourceEnded(uint32_t source) const = 0;
    virtual double SourcePosition(uint32_t source) const = 0;

    virtual void SetListenerVolume(float volume) = 0;
    virtual void Update(double dt) = 0;
};

std::unique_ptr<AudioBackend> CreateHeadlessAudioBackend();
// Null when no device opens; `whyNot` then says why.
std::unique_ptr<AudioBackend> TryCreateOpenAlBackend(const std::string& deviceName, std::string& whyNot);

// Browsers start sound suspended until the player touches the page: the first tap, click or key
// resumes it (and says so in the console when the browser refuses). Nothing to do on the desktop.
void UnlockSoundOnFirstGesture();

}  // namespace engine
