/*
 * Connects scene objects to the audio device. Asking for a clip by name renders its recipe into
 * 16-bit samples, and the first use on a device uploads them. An AudioSource owns one device
 * source for its main clip plus one for each one-shot, and refers to them by packed handles. Its
 * public fields reach the device only through Sync, which Awake and Play call; after changing a
 * field at any other time, call Sync.
 */
#include "platform/scene/audio_components.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "platform/synth/clip_library.h"

namespace engine {

namespace {

// Looked up on each call instead of being stored, so a replaced device is picked up.
AudioDevice& Dev() { return AudioDeviceInstance(); }

// A handle packs the generation into the high 32 bits and the index into the low 32: generation 2,
// index 5 becomes 0x200000005. AudioSource uses 0 for having no source.
SourceId Unpack(uint64_t v) { return {static_cast<uint32_t>(v & 0xffffffffu), static_cast<uint32_t>(v >> 32)}; }
uint64_t Pack(SourceId id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }

// The content's sound recipes, read once per content dir; a clip is rendered by the synthesiser
// when something first asks for it and shared while anything holds it (clips are read-only once
// made), so a level holds the clips it uses and no second copy of any.
struct ClipCache {
    std::string folder;
    bool read = false;
    std::unordered_map<std::string, SynthRecipe> recipes;
    // Weak references: the cache finds a clip again while someone holds it but does not keep it
    // alive.
    std::unordered_map<std::string, std::weak_ptr<AudioClip>> clips;
};
ClipCache& Cache() {
    static ClipCache c;
    return c;
}

// Returns the live clip of that name if there is one, else renders it anew. For an unknown name it
// fills `error` and returns null.
std::shared_ptr<void> LoadClip(ResourceStore& store, const std::string& name, std::string& error) {
    ClipCache& c = Cache();
    std::string folder = store.Resolve("audio");
    // A different content folder invalidates both maps, since the same name may mean another sound
    // there. Clips still held elsewhere live on, but are not handed out again.
    if (!c.read || c.folder != folder) {
        RecipeSet set = LoadRecipeFolder(folder);  // its errors are logged as they are found
        c.recipes.clear();
        c.clips.clear();
        // If two recipes share a name, emplace keeps the first.
        for (SynthRecipe& r : set.recipes) c.recipes.emplace(r.name, std::move(r));
        c.folder = folder;
        c.read = true;
    }
    if (auto clip = c.clips[name].lock()) return clip;
    auto r = c.recipes.find(name);
    if (r == c.recipes.end()) {
        // The lookup by `[]` above has just created an empty entry for this name; remove it so
        // that failed requests do not pile up.
        c.clips.erase(name);
        error = folder + ": no sound recipe named \"" + name + "\"";
        return nullptr;
    }
    SynthClip sc = RenderRecipe(r->second);
    auto clip = std::make_shared<AudioClip>();
    clip->name = sc.name;
    clip->sampleRate = sc.sampleRate;
    clip->samples.resize(sc.samples.size());
    for (size_t i = 0; i < sc.samples.size(); ++i) {
        // A NaN or infinite sample becomes silence and the rest is clamped, so the conversion
        // below cannot overflow 16 bits.
        float v = std::isfinite(sc.samples[i]) ? std::clamp(sc.samples[i], -1.0f, 1.0f) : 0.0f;
        // Full scale is 32767 in both directions: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
        // 16384. DeviceClip divides by the same number.
        clip->samples[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    c.clips[name] = clip;
    return clip;
}

// Clips are uploaded to the device on first use and remember where they went; a clip uploaded
// to an earlier device (a new run of the platform) is uploaded again.
ClipId DeviceClip(AudioClip& clip) {
    AudioDevice& d = Dev();
    ClipId id{static_cast<uint32_t>(clip.deviceClip & 0xffffffffu), static_cast<uint32_t>(clip.deviceClip >> 32)};
    // The upload is reused only if device, epoch and handle all still match; any mismatch uploads
    // the samples again.
    if (clip.deviceOwner == &d && clip.deviceEpoch == DeviceEpoch() && d.IsClipValid(id)) return id;
    std::vector<float> samples(clip.samples.size());
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(clip.samples[i]) / 32767.0f;
    id = d.LoadClip(samples, clip.sampleRate, clip.name);
    clip.deviceClip = (static_cast<uint64_t>(id.generation) << 32) | id.index;
    clip.deviceOwner = &d;
    clip.deviceEpoch = DeviceEpoch();
    return id;
}

}  // namespace

void AudioSource::Awake() {
    world().resources().RegisterKind(AudioClip::kKind, LoadClip);
    // Keeps a source that the device still knows, so waking again does not create a second one.
    if (!deviceSource || !Dev().IsSourceValid(Unpack(deviceSource))) deviceSource = Pack(Dev().CreateSource());
    Sync();
    if (playOnAwake) Play();
}

void AudioSource::Sync() {
    SourceId id = Unpack(deviceSource);
    // The handle can be stale, for instance after a device change. A fresh source then receives
    // all settings below.
    if (!Dev().IsSourceValid(id)) {
        id = Dev().CreateSource();
        deviceSource = Pack(id);
    }
    // Muting sends volume 0 but leaves the `volume` field alone, so unmuting restores it at the
    // next Sync.
    Dev().SetVolume(id, mute ? 0.f : volume);
    Dev().SetPitch(id, pitch);
    Dev().SetLoop(id, loop);
    ClipId want = clip ? DeviceClip(*clip) : ClipId{};
    if (!(Dev().GetClip(id) == want)) Dev().SetClip(id, want);
}

void AudioSource::Play() {
    // Comes before the clip check, so a source whose clip was set to null also lets go of the old
    // one on the device.
    Sync();
    SourceId id = Unpack(deviceSource);
    if (!clip) {
        log::WarningOnce("noclip:" + gameObject().Path(),
                         "AudioSource on " + gameObject().Path() + " has no clip to play");
        return;
    }
    Dev().Play(id);
}

void AudioSource::Stop() { Dev().Stop(Unpack(deviceSource)); }
void AudioSource::Pause() { Dev().Stop(Unpack(deviceSource)); }
void AudioSource::UnPause() { Play(); }
bool AudioSource::isPlaying() const { return Dev().IsPlaying(Unpack(deviceSource)); }

// Uses a new device source for each call, so one-shots overlap each other and the main clip.
// Volume and pitch are taken at the time of the call; later field changes do not reach a sound
// already started.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) return;
    SourceId id = Dev().CreateSource();
    Dev().SetClip(id, DeviceClip(*c));
    Dev().SetVolume(id, volume * volumeScale);
    Dev().SetPitch(id, pitch);
    Dev().Play(id);
    oneShots_.push_back(Pack(id));
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Dev().DestroySource(Unpack(deviceSource));
    for (uint64_t s : oneShots_) Dev().DestroySource(Unpack(s));
    // With the handle at 0, a later Awake or Sync creates a new source.
    deviceSource = 0;
}

namespace audio_listener {
float volume() { return Dev().ListenerVolume(); }
void SetVolume(float v) { Dev().SetListenerVolume(v); }
bool paused() { return Dev().IsPaused(); }
void SetPause(bool p) { Dev().SetPaused(p); }
}  // namespace audio_listener

void RegisterAudioComponents() {
    Registry::Get()
        .Type<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute);
}

// Makes the same registration as AudioSource::Awake, so content can name clips before any source
// has woken.
void RegisterAudioClipLoader(World& w) { w.resources().RegisterKind(AudioClip::kKind, LoadClip); }

}  // namespace engine
