/*
 * Freezes and restarts the game by swapping the world's time scale and the global sound pause.
 * Pause saves both before it changes them, and Resume and OnDestroy put them back; isPaused guards
 * all three, so the saved pair is used only after a Pause has filled it. ShowSwitches copies
 * AudioManager's state to the buttons on Pause and on each Update while paused.
 */
#include "ui/PauseMenu.h"

#include "audio/AudioManager.h"
#include "game_library.h"
#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/scene/audio_components.h"

using engine::Ref;

PauseMenu* PauseMenu::Instance() {
    // An empty cache is looked up again on the next call, so a menu that appears later is still
    // found.
    if (!instance)
        if (engine::World* w = engine::World::Current()) instance = Ref<PauseMenu>(w->FindObjectOfType<PauseMenu>());
    return instance.Get();
}

void PauseMenu::Pause() {
    if (isPaused) return;
    isPaused = true;
    // Must come before the writes below, or Resume would put back a scale of 0.
    savedTimeScale_ = world().time().timeScale;
    savedAudioPause_ = engine::audio_listener::paused();
    world().time().timeScale = 0;
    engine::audio_listener::SetPause(true);
    // Done before the panel shows, so it opens with the right buttons.
    ShowSwitches();
    if (panel) panel->SetActive(true);
    engine::log::Info("Game paused");
}

void PauseMenu::Resume() {
    if (!isPaused) return;
    isPaused = false;
    if (panel) panel->SetActive(false);
    world().time().timeScale = savedTimeScale_;
    engine::audio_listener::SetPause(savedAudioPause_);
    engine::log::Info("Game resumed");
}

void PauseMenu::TogglePause() {
    if (isPaused) Resume();
    else Pause();
}

void PauseMenu::ShowSwitches() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    auto show = [](std::vector<Ref<engine::GameObject>>& pair, bool on) {
        if (pair.size() < 2) return;
        // Runs each paused frame, so SetActive is called only on a change.
        if (pair[0] && pair[0]->activeSelf() != on) pair[0]->SetActive(on);
        if (pair[1] && pair[1]->activeSelf() == on) pair[1]->SetActive(!on);
    };
    show(soundButtons, audio->isPlayMusic);
    show(vibrationButtons, audio->isVibration);
}

void PauseMenu::Update() {
    if (isPaused) ShowSwitches();
}

void PauseMenu::OnDestroy() {
    // The scene goes while paused (the game quits): the clock and the sound are not left frozen.
    if (!isPaused) return;
    world().time().timeScale = savedTimeScale_;
    engine::audio_listener::SetPause(savedAudioPause_);
    isPaused = false;
}

void RegisterPauseMenuTypes() {
    engine::Registry::Get()
        .Type<PauseMenu>("PauseMenu")
        .Field("panel", &PauseMenu::panel)
        .Field("soundButtons", &PauseMenu::soundButtons)
        .Field("vibrationButtons", &PauseMenu::vibrationButtons)
        .Op("Pause", &PauseMenu::Pause)
        .Op("Resume", &PauseMenu::Resume)
        .Op("TogglePause", &PauseMenu::TogglePause);
}
