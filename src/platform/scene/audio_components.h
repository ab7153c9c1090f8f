// Sound on scene objects: AudioClip resources (rendered by the synthesiser from the recipes in
// content/audio/, by name), AudioSource components and the global listener volume and pause.
// Without a sound device everything runs on the headless device, which records plays and stops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class AudioClip {
public:
    static constexpr const char* kKind = "audioclip";
    std::string name;
    int sampleRate = 22050;
    std::vector<int16_t> samples;  // mono 16-bit PCM, as the device plays it (half of float)
    float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f; }
    // Where the clip was uploaded: the device's clip handle (generation << 32 | index), the
    // device and its epoch (a new device gets a new epoch even at the same address).
    uint64_t deviceClip = 0;
    const void* deviceOwner = nullptr;
    uint64_t deviceEpoch = 0;
};

class AudioSource : public Component {
public:
    AudioSource() { ticks_ = false; }
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // Plays a clip once over whatever this source plays, at the given volume scale.
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Pushes field changes (volume, pitch, loop, clip) to the device.
    void Sync();

    uint64_t deviceSource = 0;

private:
    std::vector<uint64_t> oneShots_;
};

namespace audio_listener {
float volume();
void SetVolume(float v);  // 0..1
bool paused();
void SetPause(bool pause);
}  // namespace audio_listener

void RegisterAudioComponents();
// Lets content name clips ("clip": "PaintSplash"): they are rendered from content/audio/ recipes.
void RegisterAudioClipLoader(World& w);

}  // namespace engine
