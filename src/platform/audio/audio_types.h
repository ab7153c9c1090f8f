// Plain value types of the audio layer: clip and source handles, the backend choice and the
// event record that every device keeps of what it was asked to do. Depends on nothing.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Handles are an index (1-based, 0 = none) and a generation. Unloading a clip or destroying a
// source bumps the generation of its slot, so an old handle is detected instead of silently
// reaching whatever took the slot next.
struct ClipId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNull() const { return index == 0; }
    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const ClipId&) const = default;
};

struct SourceId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNull() const { return index == 0; }
    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const SourceId&) const = default;
};

enum class AudioBackendChoice {
    Auto,      // the sound device if one opens, else headless (one warning)
    Real,      // ask for the sound device; still falls back to headless (one warning) if none opens
    Headless,  // no device at all: playback is simulated by Update(dt)
};

struct AudioOptions {
    AudioBackendChoice backend = AudioBackendChoice::Auto;
    // Name of the output device to open; empty for the system default.
    std::string deviceName;
};

enum class AudioEventType {
    Play,   // a source started from the beginning of its clip
    Stop,   // a source was stopped by a call
    Ended,  // a one-shot source reached the end of its clip by itself
    SetClip,
    SetVolume,
    SetPitch,
    SetLoop,
    SetListenerVolume,
    Pause,   // global pause switched on
    Resume,  // global pause switched off
};

// One call the device received, with the state it left behind. Fields that do not apply to the
// event type keep their defaults.
struct AudioEvent {
    AudioEventType type = AudioEventType::Play;
    double time = 0;  // device clock (sum of Update dt) in seconds
    SourceId source;
    ClipId clip;
    std::string clipName;  // name given to LoadClip, empty when the source has no clip
    float volume = 1;      // source volume 0..1 (the new value for SetVolume)
    float pitch = 1;       // source pitch
    bool loop = false;
    float listenerVolume = 1;  // global listener volume 0..1 at the time of the event
};

const char* AudioEventTypeName(AudioEventType type);

}  // namespace engine
