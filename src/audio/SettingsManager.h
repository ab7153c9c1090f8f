// SettingsManager: the settings menu's buttons. The sound button pauses and resumes all audio
// (the global audio pause), the vibration button switches the haptics library on and off, and
// three buttons open the privacy policy, the store page and the maker's other games. Both
// switches are kept in the GameSettings asset, which writes them to the preferences store.
// Content binds the buttons' onClick to the operations below by name.
#pragma once

#include "platform/core/component.h"

namespace QUORIX {

class SettingsManager : public engine::Component {
public:
    // First frame: the audio pause follows the asset's sound switch.
    void Start() override;

    void ToggleSound();
    void ToggleVibrate();
    void OpenPrivacyPolicy();
    void OpenAppURL();
    void OpenMoreGames();
};

}  // namespace QUORIX
