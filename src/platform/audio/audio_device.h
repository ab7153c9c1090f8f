// The audio device: clips (mono sample buffers), sources that play them, the global listener
// volume and the global pause. One object per program, opened at start-up with OpenAudio().
//
// Two backends fill the same template: OpenAL Soft (a real sound device, or the wave-file
// writer when ALSOFT_CONF says so) and headless (no device; playback is simulated from the
// dt given to Update, so a one-shot source stops after clip length / pitch seconds). Both keep
// an event list of every play/stop/volume/... call so tests can assert on what was heard.
//
// Handles (ClipId, SourceId) carry a generation: calls with a stale or null handle do nothing,
// return a default and log one warning per kind of misuse. No scene dependency: the game wraps a
// source into its own component. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_types.h"

namespace engine {

class AudioBackend;

class AudioDevice {
public:
    explicit AudioDevice(std::unique_ptr<AudioBackend> backend);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "openal" or "headless".
    const char* BackendName() const;
    bool IsHeadless() const;

    // Clips. Samples are mono floats in -1..1 (out-of-range and non-finite values are clamped /
    // zeroed); sampleRate 8000..192000 Hz. Empty or invalid input logs an error and returns none.
    ClipId LoadClip(const std::vector<float>& samples, int sampleRate, std::string_view name);
    // Stops every source playing the clip and clears it from them.
    void UnloadClip(ClipId clip);
    bool IsClipValid(ClipId clip) const;
    std::string ClipName(ClipId clip) const;  // empty for an invalid clip
    double ClipLength(ClipId clip) const;     // seconds at pitch 1; 0 for an invalid clip
    int ClipCount() const;

    // Sources. A new source has no clip, volume 1, pitch 1, no loop, stopped.
    SourceId CreateSource();
    void DestroySource(SourceId source);
    bool IsSourceValid(SourceId source) const;
    int SourceCount() const;

    // Changing the clip stops the source. A null clip clears it.
    void SetClip(SourceId source, ClipId clip);
    ClipId GetClip(SourceId source) const;
    void SetVolume(SourceId source, float volume);  // clamped to 0..1
    float GetVolume(SourceId source) const;
    void SetPitch(SourceId source, float pitch);  // playback speed, clamped to 0.1..3
    float GetPitch(SourceId source) const;
    void SetLoop(SourceId source, bool loop);
    bool IsLooping(SourceId source) const;

    // Starts from the beginning of the clip; a playing source restarts. Without a clip it does
    // nothing. While the global pause is on, the source is held at the start until Resume.
    void Play(SourceId source);
    void Stop(SourceId source);
    // True from Play until Stop or, for a one-shot, the clip's end. A source held by the
    // global pause still counts as playing: it continues when the pause ends.
    bool IsPlaying(SourceId source) const;
    // Seconds into the clip (0 when stopped).
    double PlaybackPosition(SourceId source) const;

    // Global listener volume (master), clamped to 0..1.
    void SetListenerVolume(float volume);
    float ListenerVolume() const;

    // Global pause: every playing source pauses where it is and resumes from there.
    void SetPaused(bool paused);
    bool IsPaused() const;

    // Advances the device clock; the headless backend advances playback by dt * pitch. Sources
    // whose one-shot clip has ended are marked stopped and get an Ended event. Call once per frame.
    void Update(double dt);
    double Time() const { return time_; }

    // Every call made, oldest first. The list keeps the most recent few thousand events.
    const std::vector<AudioEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }

private:
    struct ClipSlot;
    struct SourceSlot;

    ClipSlot* FindClip(ClipId clip, const char* caller);
    const ClipSlot* FindClip(ClipId clip, const char* caller) const;
    SourceSlot* FindSource(SourceId source, const char* caller);
    const SourceSlot* FindSource(SourceId source, const char* caller) const;
    void Record(AudioEventType type, const SourceSlot* source, SourceId id);
    void MarkStopped(SourceSlot& source);

    std::unique_ptr<AudioBackend> backend_;
    std::vector<ClipSlot> clips_;
    std::vector<uint32_t> freeClips_;
    std::vector<SourceSlot> sources_;
    std::vector<uint32_t> freeSources_;
    std::vector<AudioEvent> events_;
    float listenerVolume_ = 1;
    bool paused_ = false;
    double time_ = 0;
};

// Opens the audio device. Never fails: when the sound device cannot be opened the result is a
// headless device, and one warning says why.
std::unique_ptr<AudioDevice> OpenAudio(AudioBackendChoice choice = AudioBackendChoice::Auto);
std::unique_ptr<AudioDevice> OpenAudio(const AudioOptions& options);

}  // namespace engine
