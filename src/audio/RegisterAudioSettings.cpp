// Declares the settings menu component with its button operations, and points the kit's developer
// gate at the settings asset's password digest. The settings asset itself is not a component: it is
// read from content/settings by GameSettings::LoadFrom.
#include "audio/GameSettings.h"
#include "audio/SettingsManager.h"
#include "game_library.h"
#include "kit/DeveloperOptions.h"
#include "platform/core/registry.h"

void RegisterAudioGameSettingsTypes() {
    engine::Registry::Get()
        .Type<QUORIX::SettingsManager>("QUORIX.SettingsManager")
        .Op("ToggleSound", &QUORIX::SettingsManager::ToggleSound)
        .Op("ToggleVibrate", &QUORIX::SettingsManager::ToggleVibrate)
        .Op("OpenPrivacyPolicy", &QUORIX::SettingsManager::OpenPrivacyPolicy)
        .Op("OpenAppURL", &QUORIX::SettingsManager::OpenAppURL)
        .Op("OpenMoreGames", &QUORIX::SettingsManager::OpenMoreGames);
    // The kit's developer gate checks typed passwords against the settings asset's digest.
    QUORIX::DeveloperOptions::PasswordSource = []() -> std::optional<QUORIX::PasswordDigest> {
        QUORIX::GameSettings* s = QUORIX::GameSettings::Instance();
        if (s && s->developerPassword.IsSet()) return s->developerPassword;
        return std::nullopt;
    };
}
