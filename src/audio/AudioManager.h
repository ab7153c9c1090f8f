// AudioManager: the game's sound table and haptics. Plays a row by name (five names draw their
// clip from a pool), keeps the sound and vibration switches in the preferences store and shows
// the matching on/off buttons, and fires haptic pulses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "kit/Singleton.h"

class AudioManager : public Singleton<AudioManager> {
public:
    std::vector<std::shared_ptr<engine::AudioClip>> themes;
    std::vector<std::shared_ptr<engine::AudioClip>> catching;
    std::vector<std::shared_ptr<engine::AudioClip>> comboStar;
    std::vector<std::shared_ptr<engine::AudioClip>> punches;
    std::vector<std::shared_ptr<engine::AudioClip>> maleLaughs;
    std::vector<QUORIX::Sound> sounds;
    std::vector<engine::Ref<engine::GameObject>> soundButtons;
    std::vector<engine::Ref<engine::GameObject>> vibrationButtons;
    bool isPlayMusic = true;
    bool isVibration = true;

    void Start() override;
    void Play(const std::string& name, int index = 0);
    void OnVibrate(int haptic);
    void MuteToggle(bool isOn);
    void VibrateToggle(bool isOn);
    bool IsPlayingCatch() const { return isPlayingCatch; }

protected:
    void OnAwake() override;

private:
    void ToggleButton(std::vector<engine::Ref<engine::GameObject>>& buttons, bool isZeroIndexEnable);
    bool isPlayingCatch = false;
    // "Theme" from the first frame, "Catching" from the alarm on; empty before either.
    std::string music_;
};

namespace QUORIX {

// The kit's simpler sound manager: rows played and stopped by name, no switches, no pools.
// Its creation step is its own, so it never registers as the shared instance.
class AudioManager : public Singleton<QUORIX::AudioManager> {
public:
    std::vector<Sound> _sounds;
    void Awake() override;
    void Play(const std::string& name);
    void Stop(const std::string& name);
};

}  // namespace QUORIX
