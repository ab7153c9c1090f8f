/*
 * Makes the two audio managers known to the engine's registry, then hands over to the settings
 * registration. The strings are the names content uses for types, fields and operations, so
 * renaming one breaks content that refers to it.
 */
#include "audio/AudioManager.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"

void RegisterAudioTypes() {
    auto& r = engine::Registry::Get();
    r.Type<AudioManager>("AudioManager")
        .Field("_dontDestroyOnLoad", &AudioManager::_dontDestroyOnLoad)
        .Field("themes", &AudioManager::themes)
        .Field("catching", &AudioManager::catching)
        .Field("comboStar", &AudioManager::comboStar)
        .Field("punches", &AudioManager::punches)
        .Field("maleLaughs", &AudioManager::maleLaughs)
        .Field("sounds", &AudioManager::sounds)
        .Field("soundButtons", &AudioManager::soundButtons)
        .Field("vibrationButtons", &AudioManager::vibrationButtons)
        .Op("MuteToggle", &AudioManager::MuteToggle)
        .Op("VibrateToggle", &AudioManager::VibrateToggle)
        .Op("OnVibrate", &AudioManager::OnVibrate);
    // Shares its class name with the type above; the "QUORIX." prefix keeps the two registry names
    // apart.
    r.Type<QUORIX::AudioManager>("QUORIX.AudioManager").Field("_sounds", &QUORIX::AudioManager::_sounds);
    // The settings asset and menu register from their own file.
    RegisterAudioGameSettingsTypes();
}
