// PauseMenu: the pause overlay. Pause freezes the game under it (time scale 0, every sound
// paused) and shows the overlay; Resume puts back the time scale and the sound pause it found
// and hides the overlay, so the game goes on exactly where it stopped. Pausing a paused game or
// resuming a running one does nothing.
//
// The overlay and its buttons are content: its Resume button is bound to Resume, its sound and
// vibration switches to AudioManager's MuteToggle and VibrateToggle. Each switch is a pair of
// buttons (on, off) in one place; while the overlay is up the pair shows the button of the
// switch's state, whichever screen last changed it.
#pragma once

#include <vector>

#include "platform/core/world.h"

class PauseMenu : public engine::Component {
public:
    // Scene lookup: the first active PauseMenu, cached until it is destroyed.
    static PauseMenu* Instance();

    engine::Ref<engine::GameObject> panel;                          // the overlay, hidden at load
    std::vector<engine::Ref<engine::GameObject>> soundButtons;      // shown while sound is on, off
    std::vector<engine::Ref<engine::GameObject>> vibrationButtons;  // the same for vibration
    bool isPaused = false;

    void Pause();
    void Resume();
    void TogglePause();

    void Update() override;
    void OnDestroy() override;

private:
    void ShowSwitches();
    float savedTimeScale_ = 1;
    bool savedAudioPause_ = false;
    static inline engine::Ref<PauseMenu> instance;
};
