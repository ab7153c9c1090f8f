// OpenAL Soft backend: one device and context, one AL buffer per clip (16-bit mono) and one AL
// source per source. Sources are listener-relative at the origin, so every sound is heard flat
// (the game's sounds are 2D). Configuration (which driver, e.g. the wave-file writer used by
// tests) comes from OpenAL Soft's own config, ALSOFT_CONF.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/base/log.h"

namespace engine {
namespace {

// AL's current context is process-wide: a second device would steal it from the first.
bool g_deviceOpen = false;

std::string AlErrorText(ALenum error) {
    switch (error) {
        case AL_INVALID_NAME: return "invalid name";
        case AL_INVALID_ENUM: return "invalid enum";
        case AL_INVALID_VALUE: return "invalid value";
        case AL_INVALID_OPERATION: return "invalid operation";
        case AL_OUT_OF_MEMORY: return "out of memory";
        default: return "error " + std::to_string(error);
    }
}

// Owns the device, the context and every AL object made in it. Clip and source numbers from the
// caller index buffers_ and sources_, where AL name 0 means the slot is empty. The context must
// already be current when this is constructed, because the methods make AL calls without selecting
// it.
class OpenAlBackend final : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) { g_deviceOpen = true; }

    // The order matters: AL refuses to delete a buffer that is still attached to a source, so
    // sources go first. Both need the context current, and the context has to be released and
    // destroyed before its device is closed.
    ~OpenAlBackend() override {
        for (Source& s : sources_) {
            if (s.id) alDeleteSources(1, &s.id);
        }
        for (ALuint& b : buffers_) {
            if (b) alDeleteBuffers(1, &b);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
        g_deviceOpen = false;
    }

    const char* Name() const override { return "openal"; }
    bool IsHeadless() const override { return false; }

    // Converts float samples to 16-bit and uploads them. Samples are expected within -1 to 1, so
    // 1.0 becomes 32767 and -1.0 becomes -32767. On failure it logs the reason and leaves the
    // clip's slot as it was.
    bool LoadClip(uint32_t clip, const std::vector<float>& samples, int sampleRate) override {
        if (clip >= buffers_.size()) buffers_.resize(clip + 1, 0);
        std::vector<int16_t> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            pcm[i] = static_cast<int16_t>(std::lround(samples[i] * 32767.0f));
        }
        // AL holds an error until it is read, so an old one is cleared here to keep it from being
        // blamed on the calls below.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            log::Error("Audio: alGenBuffers failed: " + AlErrorText(e));
            return false;
        }
        // AL takes its own copy of the data, so pcm may go out of scope afterwards.
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     sampleRate);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            log::Error("Audio: alBufferData failed: " + AlErrorText(e));
            alDeleteBuffers(1, &buffer);
            return false;
        }
        buffers_[clip] = buffer;
        return true;
    }

    void UnloadClip(uint32_t clip) override {
        if (clip < buffers_.size() && buffers_[clip]) {
            alDeleteBuffers(1, &buffers_[clip]);
            buffers_[clip] = 0;
        }
    }

    bool CreateSource(uint32_t source) override {
        if (source >= sources_.size()) sources_.resize(source + 1);
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return false;
        // A position relative to the listener at the origin, with no rolloff, keeps distance from
        // changing the volume.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0, 0, 0);
        alSourcef(id, AL_ROLLOFF_FACTOR, 0);
        sources_[source] = Source{id, false};
        return true;
    }

    void DestroySource(uint32_t source) override {
        Source& s = sources_[source];
        if (s.id) {
            alSourceStop(s.id);
            alDeleteSources(1, &s.id);
        }
        s = Source{};
    }

    // AL rejects a buffer change on a playing or paused source, hence the stop first. An unknown
    // or unloaded clip resolves to buffer 0, which detaches whatever was attached.
    void SetSourceClip(uint32_t source, bool hasClip, uint32_t clip, double) override {
        Source& s = sources_[source];
        alSourceStop(s.id);
        s.started = false;
        ALuint buffer = hasClip && clip < buffers_.size() ? buffers_[clip] : 0;
        alSourcei(s.id, AL_BUFFER, static_cast<ALint>(buffer));
    }

    void SetSourceVolume(uint32_t source, float volume) override { alSourcef(sources_[source].id, AL_GAIN, volume); }
    void SetSourcePitch(uint32_t source, float pitch) override { alSourcef(sources_[source].id, AL_PITCH, pitch); }
    void SetSourceLoop(uint32_t source, bool loop) override {
        alSourcei(sources_[source].id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    void PlaySource(uint32_t source) override {
        Source& s = sources_[source];
        // Rewind first: alSourcePlay on a paused source would resume instead of restarting.
        alSourceRewind(s.id);
        alSourcePlay(s.id);
        s.started = true;
    }
    void StopSource(uint32_t source) override {
        Source& s = sources_[source];
        alSourceStop(s.id);
        s.started = false;
    }
    void PauseSource(uint32_t source) override { alSourcePause(sources_[source].id); }
    // Only a paused source may be played here: alSourcePlay on one that is already playing would
    // start it again from the beginning.
    void ResumeSource(uint32_t source) override {
        Source& s = sources_[source];
        ALint state = 0;
        alGetSourcei(s.id, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(s.id);
    }

    // AL reports AL_STOPPED both for a sound that ran out and for one that was stopped by hand.
    // The started flag separates them: PlaySource sets it, while StopSource and SetSourceClip
    // clear it, so only a sound that finished by itself counts as ended. A paused source has its
    // own AL state and does not count.
    bool HasSourceEnded(uint32_t source) const override {
        const Source& s = sources_[source];
        if (!s.started) return false;
        ALint state = 0;
        alGetSourcei(s.id, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }

    double SourcePosition(uint32_t source) const override {
        ALfloat seconds = 0;
        alGetSourcef(sources_[source].id, AL_SEC_OFFSET, &seconds);
        return seconds;
    }

    void SetListenerVolume(float volume) override { alListenerf(AL_GAIN, volume); }
    // OpenAL advances playback by itself, so there is nothing to step.
    void Update(double) override {}

private:
    struct Source {
        ALuint id = 0;
        bool started = false;
    };
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> buffers_;
    std::vector<Source> sources_;
};

}  // namespace

// Returns null and puts the reason in whyNot on failure. Each failure path undoes what was opened
// and leaves g_deviceOpen false, so a later call can try again; the flag is set only by the
// backend's constructor.
std::unique_ptr<AudioBackend> TryCreateOpenAlBackend(const std::string& deviceName, std::string& whyNot) {
    if (g_deviceOpen) {
        whyNot = "an OpenAL device is already open in this program";
        return nullptr;
    }
    // A null name asks OpenAL for its default device.
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        whyNot = deviceName.empty() ? "OpenAL found no default output device"
                                    : "OpenAL could not open the device \"" + deviceName + "\"";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        whyNot = "OpenAL could not create a context on the device";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // This has to follow the context's creation, since the web version looks through the existing
    // contexts to guard their resume calls.
    UnlockSoundOnFirstGesture();
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine
