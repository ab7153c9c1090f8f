// Declares the settings menu component with its button operations. The settings asset itself is
// not a component: it is read from content/settings by GameSettings::LoadFrom.
#include "audio/SettingsManager.h"
#include "platform/core/registry.h"

void RegisterAudioGameSettingsTypes() {
    engine::Registry::Get()
        .Type<QUORIX::SettingsManager>("QUORIX.SettingsManager")
        .Op("ToggleSound", &QUORIX::SettingsManager::ToggleSound)
        .Op("ToggleVibrate", &QUORIX::SettingsManager::ToggleVibrate)
        .Op("OpenPrivacyPolicy", &QUORIX::SettingsManager::OpenPrivacyPolicy)
        .Op("OpenAppURL", &QUORIX::SettingsManager::OpenAppURL)
        .Op("OpenMoreGames", &QUORIX::SettingsManager::OpenMoreGames);
}
