/*
 * Plays the game's named sounds and keeps the sound and vibration switches in step with the stored
 * preferences. OnAwake gives each row of the sound table its own audio source and reads both
 * switches; Play then finds a row by name, picks its clip and starts that source. Muting sets the
 * listener volume to zero and also makes Play return early, but music_ still records the track
 * asked for, so MuteToggle can start it later. The class of the same name in QUORIX keeps a
 * separate table, without pools or switches.
 */
#include "audio/AudioManager.h"

#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"

namespace elog = engine::log;

namespace {

// The boolean form of the store: 1 is true; anything else stored is false; absent is the default.
bool GetBool(const std::string& key, bool def) {
    if (!engine::prefs::HasKey(key)) return def;
    return engine::prefs::GetInt(key, def ? 1 : 0) == 1;
}
void SetBool(const std::string& key, bool v) { engine::prefs::SetInt(key, v ? 1 : 0); }

template <class T>
std::shared_ptr<engine::AudioClip> Draw(const std::vector<T>& pool, const char* what) {
    // Null tells Play to return before it touches the source, so the previous clip stays in place.
    if (pool.empty()) {
        elog::WarningOnce(std::string("pool:") + what,
                          std::string("The \"") + what + "\" clip pool is empty; nothing plays");
        return nullptr;
    }
    // The index is not checked, so this relies on RandomInt leaving out its upper bound: with 3
    // clips it must give 0, 1 or 2.
    return pool[static_cast<size_t>(QUORIX::Helper::RandomInt(0, static_cast<int>(pool.size())))];
}

}  // namespace

void AudioManager::OnAwake() {
    for (auto& row : sounds) {
        auto* src = gameObject().AddComponent<engine::AudioSource>();
        src->clip = row.clip;
        src->volume = row.volume;
        src->pitch = row.pitch;
        src->loop = row.loop;
        src->Sync();
        row.source = engine::Ref<engine::AudioSource>(src);
    }
    isPlayMusic = GetBool("IsPlayMusic", true);
    // Muting acts on the listener, so each source keeps the volume its row gave it.
    engine::audio_listener::SetVolume(isPlayMusic ? 1.f : 0.f);
    ToggleButton(soundButtons, isPlayMusic);
    isVibration = GetBool("IsVibration", true);
    ToggleButton(vibrationButtons, isVibration);
    engine::haptics::SetEnabled(isVibration);
}

void AudioManager::Start() {
    if (!themes.empty()) Play("Theme");
}

void AudioManager::Play(const std::string& name, int index) {
    // The music the game is in, asked for while muted too: switching sound on resumes it.
    if (name == "Theme" || name == "Catching") music_ = name;
    if (!isPlayMusic) return;
    QUORIX::Sound* row = nullptr;
    // The first row with the name wins; a later duplicate is never reached.
    for (auto& s : sounds)
        if (s.name == name) {
            row = &s;
            break;
        }
    if (!row) {
        elog::WarningOnce("sound:" + name,
                          "No sound named \"" + name + "\" in the sound table of " + gameObject().Path());
        return;
    }
    engine::AudioSource* src = row->source.Get();
    if (!src) return;
    if (name == "Theme") {
        if (auto c = Draw(themes, "Theme")) src->clip = c;
        else return;
    } else if (name == "Catching") {
        // The chase clip is drawn once. Later requests keep it and only reach src->Play() below;
        // an empty pool leaves the flag false, so the next request draws again.
        if (!isPlayingCatch) {
            auto c = Draw(catching, "Catching");
            if (!c) return;
            isPlayingCatch = true;
            src->clip = c;
        }
    } else if (name == "Punches") {
        if (auto c = Draw(punches, "Punches")) src->clip = c;
        else return;
    } else if (name == "MaleLaughs") {
        if (auto c = Draw(maleLaughs, "MaleLaughs")) src->clip = c;
        else return;
    } else if (name == "ComboStar") {
        // Only this name uses index. With 5 clips, 0 to 4 play, while -1 or 5 logs once per value
        // and returns.
        if (index < 0 || index >= static_cast<int>(comboStar.size())) {
            elog::WarningOnce("combostar:" + std::to_string(index),
                              "ComboStar index " + std::to_string(index) + " is outside the " +
                                  std::to_string(comboStar.size()) + " star clips; nothing plays");
            return;
        }
        src->clip = comboStar[static_cast<size_t>(index)];
    }
    // This sound needs at least one guard in the game manager's list.
    if (name == "Angry") {
        GameManager* gm = GameManager::Instance();
        if (!gm || gm->_Guards.empty()) return;
    }
    src->Play();
}

void AudioManager::OnVibrate(int haptic) { engine::haptics::Pulse(haptic); }

void AudioManager::MuteToggle(bool isOn) {
    SetBool("IsPlayMusic", isOn);
    ToggleButton(soundButtons, isOn);
    engine::audio_listener::SetVolume(isOn ? 1.f : 0.f);
    // Switching sound on must make sound now, not only after the next scene load: effects play
    // from here on, and the music the game is in (the theme, or the chase once the alarm went
    // off) starts as if sound had been on from the start.
    const bool wasOn = isPlayMusic;
    // Set before the Play call below, which would otherwise return early as muted; wasOn has to be
    // read first, so that a repeated "on" starts nothing.
    isPlayMusic = isOn;
    if (!isOn || wasOn || music_.empty()) return;
    for (auto& row : sounds)
        if (row.name == music_) {
            // Muting stops no source, so a track still running at zero volume is left to go on
            // rather than restarted.
            if (row.source && !row.source->isPlaying()) Play(music_);
            break;
        }
}

void AudioManager::VibrateToggle(bool isOn) {
    SetBool("IsVibration", isOn);
    ToggleButton(vibrationButtons, isOn);
    engine::haptics::SetEnabled(isOn);
    isVibration = isOn;
}

void AudioManager::ToggleButton(std::vector<engine::Ref<engine::GameObject>>& buttons, bool isZeroIndexEnable) {
    if (buttons.size() < 2) {
        // Silent only when both switches have no buttons at all; if just one list is filled, the
        // short one is reported.
        if (!buttons.empty() || !soundButtons.empty() || !vibrationButtons.empty())
            elog::WarningOnce("togglebuttons:" + gameObject().Path(),
                              "A switch of " + gameObject().Path() + " needs two buttons (on, off)");
        return;
    }
    if (buttons[0]) buttons[0]->SetActive(isZeroIndexEnable);
    if (buttons[1]) buttons[1]->SetActive(!isZeroIndexEnable);
}

namespace QUORIX {

void AudioManager::Awake() {
    for (auto& row : _sounds) {
        // Each row gets a child object of its own, named after its clip.
        engine::GameObject* go = world().CreateObject(row.clip ? row.clip->name : std::string("Sound"), &transform());
        auto* src = go->AddComponent<engine::AudioSource>();
        src->clip = row.clip;
        src->volume = row.volume;
        src->pitch = row.pitch;
        src->Sync();
        row.source = engine::Ref<engine::AudioSource>(src);
    }
}

void AudioManager::Play(const std::string& name) {
    // An unknown name falls through without a warning.
    for (auto& s : _sounds)
        if (s.name == name) {
            if (s.source) s.source->Play();
            return;
        }
}

void AudioManager::Stop(const std::string& name) {
    for (auto& s : _sounds)
        if (s.name == name) {
            if (s.source) s.source->Stop();
            return;
        }
}

}  // namespace QUORIX
