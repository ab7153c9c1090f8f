/*
 * Carries out the settings menu's buttons by joining the GameSettings asset to the engine's audio,
 * haptics and URL services.
 */
#include "audio/SettingsManager.h"

#include "audio/GameSettings.h"
#include "platform/base/log.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/services.h"

namespace QUORIX {

namespace {

// Null only while the application quits (the asset is no longer handed out).
GameSettings* Settings() { return GameSettings::Instance(); }

}  // namespace

void SettingsManager::Start() {
    if (GameSettings* s = Settings()) engine::audio_listener::SetPause(s->SoundStatus());
}

void SettingsManager::ToggleSound() {
    // The listener's actual state is flipped, not the asset's, so the button still works when no
    // settings object is available.
    bool paused = !engine::audio_listener::paused();
    engine::audio_listener::SetPause(paused);
    if (GameSettings* s = Settings()) s->SetSoundStatus(paused);
}

void SettingsManager::ToggleVibrate() {
    // The vibration state lives in the asset, so without it there is nothing to flip.
    GameSettings* s = Settings();
    if (!s) return;
    s->SetVibrateStatue(!s->VibrateStatue());
    // Runs after the setter, so haptics receives the new value.
    engine::haptics::SetEnabled(s->VibrateStatue());
}

void SettingsManager::OpenPrivacyPolicy() {
    if (GameSettings* s = Settings()) engine::application::OpenURL(s->url_Android_PrivacyPolicy);
}

void SettingsManager::OpenAppURL() {
    if (GameSettings* s = Settings()) engine::application::OpenURL(s->url_Android);
}

void SettingsManager::OpenMoreGames() {
    if (GameSettings* s = Settings()) engine::application::OpenURL(s->url_Android_MoreGames);
}

}  // namespace QUORIX
