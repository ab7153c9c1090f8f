/*
 * Keeps the bookkeeping for sound clips and sources and forwards the audible work to a backend.
 * Setters follow one path: look up the slot behind a handle, bring the input into range, store it,
 * tell the backend, then append an event. Clips and sources live in slot vectors with free lists;
 * handles count from 1, backend slots from 0. Global pause, per-source flags and the backend must
 * stay in step, so changes to playing state go to both sides. Update has to be called regularly,
 * because that is where a one-shot that ran out is marked stopped.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_backend.h"
#include "platform/base/log.h"

namespace engine {

namespace {

constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
// The lower limit stays above zero so that a one-shot still reaches its end: a 2 second clip at
// pitch 0.1 takes 20 seconds.
constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 3.0f;
// The real device records too; a long session must not grow the list without bound.
constexpr size_t kMaxEvents = 8192;

}  // namespace

// Returns string literals, so callers may keep the pointer and must not free it. The "?" after the
// switch covers a value outside the enumerators.
const char* AudioEventTypeName(AudioEventType type) {
    switch (type) {
        case AudioEventType::Play: return "Play";
        case AudioEventType::Stop: return "Stop";
        case AudioEventType::Ended: return "Ended";
        case AudioEventType::SetClip: return "SetClip";
        case AudioEventType::SetVolume: return "SetVolume";
        case AudioEventType::SetPitch: return "SetPitch";
        case AudioEventType::SetLoop: return "SetLoop";
        case AudioEventType::SetListenerVolume: return "SetListenerVolume";
        case AudioEventType::Pause: return "Pause";
        case AudioEventType::Resume: return "Resume";
    }
    return "?";
}

// Slots are never removed from the vector, only marked unused, so an index keeps its meaning for
// the life of the device. The generation survives reuse and tells successive occupants apart.
struct AudioDevice::ClipSlot {
    uint32_t generation = 1;
    bool used = false;
    std::string name;
    double length = 0;
};

// The flags give three states: stopped (both false), started in the backend (playing only) and
// waiting for the pause to end (playing and held). Held is never set without playing.
struct AudioDevice::SourceSlot {
    uint32_t generation = 1;
    bool used = false;
    ClipId clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playing = false;
    // Play was called during the global pause: the backend has not started it yet.
    bool held = false;
};

AudioDevice::AudioDevice(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    // A null backend is replaced here, so the other methods can use backend_ without checking it.
    if (!backend_) backend_ = CreateHeadlessAudioBackend();
    backend_->SetListenerVolume(listenerVolume_);
}

AudioDevice::~AudioDevice() {
    // Sources before buffers: a buffer still attached to a source cannot be deleted.
    for (uint32_t i = 0; i < sources_.size(); ++i) {
        // Freed slots are skipped because DestroySource already released them in the backend.
        if (sources_[i].used) backend_->DestroySource(i);
    }
    for (uint32_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].used) backend_->UnloadClip(i);
    }
}

const char* AudioDevice::BackendName() const { return backend_->Name(); }
bool AudioDevice::IsHeadless() const { return backend_->IsHeadless(); }

// Shares the const lookup. Casting const away is allowed because this overload runs on a non-const
// device. The pointer goes into clips_, so don't keep it across a LoadClip, which may grow the
// vector.
AudioDevice::ClipSlot* AudioDevice::FindClip(ClipId clip, const char* caller) {
    return const_cast<ClipSlot*>(static_cast<const AudioDevice*>(this)->FindClip(clip, caller));
}

const AudioDevice::ClipSlot* AudioDevice::FindClip(ClipId clip, const char* caller) const {
    // A null clip is a normal value meaning "no clip", so it returns without a warning, unlike a
    // null source in FindSource.
    if (clip.index == 0) return nullptr;
    if (clip.index <= clips_.size()) {
        const ClipSlot& slot = clips_[clip.index - 1];
        // Both checks matter: after slot 0 is unloaded and reused, the old handle {1, 1} meets
        // generation 2 and is refused, while {1, 2} matches.
        if (slot.used && slot.generation == clip.generation) return &slot;
    }
    // Queries pass a null caller to look up quietly. Otherwise the caller's name is part of the
    // warning key, so each method warns separately.
    if (caller) {
        log::WarningOnce(std::string("audio.stale-clip.") + caller,
                         std::string("Audio: ") + caller + " was given a clip that is no longer loaded; ignored");
    }
    return nullptr;
}

AudioDevice::SourceSlot* AudioDevice::FindSource(SourceId source, const char* caller) {
    return const_cast<SourceSlot*>(static_cast<const AudioDevice*>(this)->FindSource(source, caller));
}

const AudioDevice::SourceSlot* AudioDevice::FindSource(SourceId source, const char* caller) const {
    if (source.index == 0) {
        if (caller) {
            log::WarningOnce(std::string("audio.null-source.") + caller,
                             std::string("Audio: ") + caller + " was given no source; ignored");
        }
        return nullptr;
    }
    if (source.index <= sources_.size()) {
        const SourceSlot& slot = sources_[source.index - 1];
        if (slot.used && slot.generation == source.generation) return &slot;
    }
    if (caller) {
        log::WarningOnce(std::string("audio.stale-source.") + caller,
                         std::string("Audio: ") + caller + " was given a destroyed source; ignored");
    }
    return nullptr;
}

void AudioDevice::Record(AudioEventType type, const SourceSlot* source, SourceId id) {
    // Dropping half at once keeps the costly front erase rare: at 8192 events the oldest 4096 go,
    // and the next erase comes only after another 4096 events.
    if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
    AudioEvent e;
    e.type = type;
    e.time = time_;
    e.listenerVolume = listenerVolume_;
    // Global events pass a null source and keep the default source fields.
    if (source) {
        e.source = id;
        e.clip = source->clip;
        // The name is copied, so the event stays readable after the clip is unloaded.
        if (const ClipSlot* c = FindClip(source->clip, nullptr)) e.clipName = c->name;
        e.volume = source->volume;
        e.pitch = source->pitch;
        e.loop = source->loop;
    }
    events_.push_back(std::move(e));
}

ClipId AudioDevice::LoadClip(const std::vector<float>& samples, int sampleRate, std::string_view name) {
    if (samples.empty()) {
        log::Error("Audio: clip \"" + std::string(name) + "\" has no samples; not loaded");
        return {};
    }
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        log::Error("Audio: clip \"" + std::string(name) + "\" has sample rate " + std::to_string(sampleRate) +
                   " Hz, outside " + std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate) +
                   "; not loaded");
        return {};
    }
    std::vector<float> clean(samples.size());
    bool fixed = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        // This test has to come before the clamp, since clamping NaN gives NaN back. Infinities
        // also become 0 here, not 1 or -1, while 1.5 becomes 1.
        if (!std::isfinite(s)) {
            s = 0;
            fixed = true;
        } else if (s > 1 || s < -1) {
            s = std::clamp(s, -1.0f, 1.0f);
            fixed = true;
        }
        clean[i] = s;
    }
    if (fixed) {
        log::WarningOnce("audio.clip-range." + std::string(name),
                         "Audio: clip \"" + std::string(name) + "\" had samples outside -1..1 or not finite; clamped");
    }

    uint32_t slot;
    if (!freeClips_.empty()) {
        slot = freeClips_.back();
        freeClips_.pop_back();
    } else {
        slot = static_cast<uint32_t>(clips_.size());
        clips_.emplace_back();
    }
    // The slot is marked used only after the backend accepts the data. On failure it returns to
    // the free list with its generation unchanged, as no handle to it was given out.
    if (!backend_->LoadClip(slot, clean, sampleRate)) {
        log::Error("Audio: the " + std::string(backend_->Name()) + " backend could not load clip \"" +
                   std::string(name) + "\"");
        freeClips_.push_back(slot);
        return {};
    }
    ClipSlot& c = clips_[slot];
    c.used = true;
    c.name = std::string(name);
    // Length in seconds at pitch 1: 44100 samples at 22050 Hz give 2.0.
    c.length = static_cast<double>(samples.size()) / sampleRate;
    return ClipId{slot + 1, c.generation};
}

void AudioDevice::UnloadClip(ClipId clip) {
    ClipSlot* c = FindClip(clip, "UnloadClip");
    if (!c) return;
    for (uint32_t i = 0; i < sources_.size(); ++i) {
        SourceSlot& s = sources_[i];
        if (s.used && s.clip == clip) {
            // Read before MarkStopped clears the flag, so only sources that were playing get a
            // Stop event.
            bool wasPlaying = s.playing;
            MarkStopped(s);
            // Detaches the buffer from each source before the backend is asked to delete it below.
            backend_->SetSourceClip(i, false, 0, 0);
            // Recorded before the source's clip and the slot's name are cleared, so the event
            // still carries both.
            if (wasPlaying) Record(AudioEventType::Stop, &s, SourceId{i + 1, s.generation});
            s.clip = {};
        }
    }
    uint32_t slot = clip.index - 1;
    backend_->UnloadClip(slot);
    c->used = false;
    c->name.clear();
    c->length = 0;
    // From here on, handles given out for the old clip no longer match, even before the slot is
    // reused.
    ++c->generation;
    freeClips_.push_back(slot);
}

bool AudioDevice::IsClipValid(ClipId clip) const { return FindClip(clip, nullptr) != nullptr; }

std::string AudioDevice::ClipName(ClipId clip) const {
    const ClipSlot* c = FindClip(clip, nullptr);
    return c ? c->name : std::string();
}

double AudioDevice::ClipLength(ClipId clip) const {
    const ClipSlot* c = FindClip(clip, nullptr);
    return c ? c->length : 0.0;
}

int AudioDevice::ClipCount() const {
    // Counts used slots, because the vector's size also includes freed ones.
    return static_cast<int>(std::count_if(clips_.begin(), clips_.end(), [](const ClipSlot& c) { return c.used; }));
}

SourceId AudioDevice::CreateSource() {
    uint32_t slot;
    if (!freeSources_.empty()) {
        slot = freeSources_.back();
        freeSources_.pop_back();
    } else {
        slot = static_cast<uint32_t>(sources_.size());
        sources_.emplace_back();
    }
    if (!backend_->CreateSource(slot)) {
        log::ErrorOnce("audio.source-limit", "Audio: the " + std::string(backend_->Name()) +
                                                 " backend could not create another source (" +
                                                 std::to_string(SourceCount()) + " in use)");
        freeSources_.push_back(slot);
        return {};
    }
    SourceSlot& s = sources_[slot];
    // The reset below would put the generation back to 1 and could make an old handle match again,
    // so it is carried over.
    uint32_t generation = s.generation;
    s = SourceSlot{};
    s.generation = generation;
    s.used = true;
    // Pushes the defaults so that a reused backend slot agrees with the fresh state here.
    backend_->SetSourceVolume(slot, s.volume);
    backend_->SetSourcePitch(slot, s.pitch);
    backend_->SetSourceLoop(slot, s.loop);
    return SourceId{slot + 1, generation};
}

// Leaves no event, even if the source was playing. Bumping the generation makes remaining copies
// of the handle stale.
void AudioDevice::DestroySource(SourceId source) {
    SourceSlot* s = FindSource(source, "DestroySource");
    if (!s) return;
    uint32_t slot = source.index - 1;
    backend_->DestroySource(slot);
    s->used = false;
    s->playing = false;
    s->held = false;
    s->clip = {};
    ++s->generation;
    freeSources_.push_back(slot);
}

bool AudioDevice::IsSourceValid(SourceId source) const { return FindSource(source, nullptr) != nullptr; }

int AudioDevice::SourceCount() const {
    return static_cast<int>(
        std::count_if(sources_.begin(), sources_.end(), [](const SourceSlot& s) { return s.used; }));
}

// Clears the device's flags only; the caller must also stop the source in the backend or know that
// it has ended.
void AudioDevice::MarkStopped(SourceSlot& s) {
    s.playing = false;
    s.held = false;
}

void AudioDevice::SetClip(SourceId source, ClipId clip) {
    SourceSlot* s = FindSource(source, "SetClip");
    if (!s) return;
    // Separates a null clip, which clears the source, from a stale one, which is refused on the
    // next line. Volume, pitch and loop are kept either way.
    const ClipSlot* c = clip ? FindClip(clip, "SetClip") : nullptr;
    if (clip && !c) return;  // a stale clip leaves the source as it was
    MarkStopped(*s);
    s->clip = c ? clip : ClipId{};
    backend_->SetSourceClip(source.index - 1, c != nullptr, c ? clip.index - 1 : 0, c ? c->length : 0);
    Record(AudioEventType::SetClip, s, source);
}

ClipId AudioDevice::GetClip(SourceId source) const {
    const SourceSlot* s = FindSource(source, nullptr);
    return s ? s->clip : ClipId{};
}

void AudioDevice::SetVolume(SourceId source, float volume) {
    SourceSlot* s = FindSource(source, "SetVolume");
    if (!s) return;
    // Non-finite input becomes silence; 1.7 becomes 1 and -0.2 becomes 0.
    s->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    backend_->SetSourceVolume(source.index - 1, s->volume);
    Record(AudioEventType::SetVolume, s, source);
}

float AudioDevice::GetVolume(SourceId source) const {
    const SourceSlot* s = FindSource(source, nullptr);
    return s ? s->volume : 0.0f;
}

void AudioDevice::SetPitch(SourceId source, float pitch) {
    SourceSlot* s = FindSource(source, "SetPitch");
    if (!s) return;
    // Non-finite input falls back to normal speed, not to a limit; 5 becomes 3 and 0 becomes 0.1.
    s->pitch = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
    backend_->SetSourcePitch(source.index - 1, s->pitch);
    Record(AudioEventType::SetPitch, s, source);
}

float AudioDevice::GetPitch(SourceId source) const {
    const SourceSlot* s = FindSource(source, nullptr);
    return s ? s->pitch : 1.0f;
}

void AudioDevice::SetLoop(SourceId source, bool loop) {
    SourceSlot* s = FindSource(source, "SetLoop");
    if (!s) return;
    s->loop = loop;
    backend_->SetSourceLoop(source.index - 1, loop);
    Record(AudioEventType::SetLoop, s, source);
}

bool AudioDevice::IsLooping(SourceId source) const {
    const SourceSlot* s = FindSource(source, nullptr);
    return s && s->loop;
}

void AudioDevice::Play(SourceId source) {
    SourceSlot* s = FindSource(source, "Play");
    if (!s) return;
    if (!FindClip(s->clip, nullptr)) {
        log::WarningOnce("audio.play-without-clip", "Audio: Play on a source without a clip; nothing plays");
        return;
    }
    uint32_t slot = source.index - 1;
    s->playing = true;
    // The stop discards the position of a source paused midway. With held set, SetPaused later
    // uses PlaySource, which starts at the beginning, instead of ResumeSource.
    if (paused_) {
        // Held at the start: the backend gets it when the pause ends.
        backend_->StopSource(slot);
        s->held = true;
    } else {
        s->held = false;
        backend_->PlaySource(slot);
    }
    // Recorded at the time of the call, also for a held source whose sound starts later.
    Record(AudioEventType::Play, s, source);
}

void AudioDevice::Stop(SourceId source) {
    SourceSlot* s = FindSource(source, "Stop");
    if (!s) return;
    MarkStopped(*s);
    backend_->StopSource(source.index - 1);
    // Recorded even when the source was already stopped.
    Record(AudioEventType::Stop, s, source);
}

bool AudioDevice::IsPlaying(SourceId source) const {
    const SourceSlot* s = FindSource(source, nullptr);
    if (!s || !s->playing) return false;
    if (s->held) return true;
    // Asks the backend directly, so a one-shot that has run out reads as stopped even before
    // Update clears its playing flag.
    return !backend_->HasSourceEnded(source.index - 1);
}

double AudioDevice::PlaybackPosition(SourceId source) const {
    if (!IsPlaying(source)) return 0.0;
    // IsPlaying has already validated the handle, so this lookup cannot return null.
    const SourceSlot* s = FindSource(source, nullptr);
    return s->held ? 0.0 : backend_->SourcePosition(source.index - 1);
}

void AudioDevice::SetListenerVolume(float volume) {
    listenerVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    backend_->SetListenerVolume(listenerVolume_);
    Record(AudioEventType::SetListenerVolume, nullptr, {});
}

float AudioDevice::ListenerVolume() const { return listenerVolume_; }

void AudioDevice::SetPaused(bool paused) {
    // Repeating the current state does nothing and records no event, so pauses do not nest: one
    // SetPaused(false) ends them.
    if (paused == paused_) return;
    paused_ = paused;
    for (uint32_t i = 0; i < sources_.size(); ++i) {
        SourceSlot& s = sources_[i];
        // Stopped sources are skipped, so ending the pause cannot start them.
        if (!s.used || !s.playing) continue;
        if (paused) {
            if (!s.held) backend_->PauseSource(i);
        } else if (s.held) {
            s.held = false;
            backend_->PlaySource(i);
        } else {
            backend_->ResumeSource(i);
        }
    }
    Record(paused ? AudioEventType::Pause : AudioEventType::Resume, nullptr, {});
}

bool AudioDevice::IsPaused() const { return paused_; }

void AudioDevice::Update(double dt) {
    // A negative or non-finite step counts as 0, which keeps the clock from running backwards or
    // turning into NaN. The clock also advances during the global pause.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    time_ += dt;
    backend_->Update(dt);
    for (uint32_t i = 0; i < sources_.size(); ++i) {
        SourceSlot& s = sources_[i];
        // Checked after the backend has advanced, so an end reached in this step is reported in
        // the same call. Held sources are left out because the backend has not started them.
        // Clearing playing makes Ended appear once per start.
        if (s.used && s.playing && !s.held && backend_->HasSourceEnded(i)) {
            MarkStopped(s);
            Record(AudioEventType::Ended, &s, SourceId{i + 1, s.generation});
        }
    }
}

std::unique_ptr<AudioDevice> OpenAudio(AudioBackendChoice choice) {
    AudioOptions options;
    options.backend = choice;
    return OpenAudio(options);
}

// Auto and Real take the same path; only Headless skips the attempt to open a device. The caller
// owns the result, which is never null.
std::unique_ptr<AudioDevice> OpenAudio(const AudioOptions& options) {
    if (options.backend == AudioBackendChoice::Headless) {
        return std::make_unique<AudioDevice>(CreateHeadlessAudioBackend());
    }
    std::string whyNot;
    std::unique_ptr<AudioBackend> real = TryCreateOpenAlBackend(options.deviceName, whyNot);
    if (real) {
        log::Info(std::string("Audio: sound device opened (") + real->Name() + ")");
        return std::make_unique<AudioDevice>(std::move(real));
    }
    log::Warning("Audio: no sound device could be opened (" + whyNot +
                 "); using the headless audio backend, "
                 "the game runs silent");
    return std::make_unique<AudioDevice>(CreateHeadlessAudioBackend());
}

}  // namespace engine
