// The game library's entry points for the engine: they declare every component type of the
// engine and the game in the registry, so content and callbacks can name them.
//
// Each subsystem folder registers its own types with one function, declared here. The entry
// points call every one of them directly, so a function that is renamed or missing is a link
// error, never a subsystem silently left out.
#pragma once

void RegisterEngineTypes();
void RegisterGameTypes();  // also registers the engine's types

// --- One per subsystem (src/<folder>/Register*.cpp) ----------------------------------------
void RegisterKitTypes();         // kit/RegisterKit.cpp (the kit's bases come first)
void RegisterFlowTypes();        // flow/RegisterFlow.cpp
void RegisterPlayerTypes();      // player/RegisterPlayer.cpp
void RegisterPropsTypes();       // props/RegisterProps.cpp
void RegisterCharactersTypes();  // characters/RegisterCharacters.cpp
void RegisterExitTypes();        // exit/RegisterExit.cpp
void RegisterUiManagerTypes();   // ui/RegisterUiManager.cpp
void RegisterUiGameTypes();      // ui/RegisterUiGame.cpp
void RegisterPauseMenuTypes();   // ui/PauseMenu.cpp; called by RegisterUiGameTypes
void RegisterAudioTypes();       // audio/RegisterAudio.cpp
// The settings menu, and the developer gate's password source (audio/RegisterAudioSettings.cpp);
// called by RegisterAudioTypes.
void RegisterAudioGameSettingsTypes();
