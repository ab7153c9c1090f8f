// MainCamera: the follow camera. On every physics step it keeps a fixed offset from the player
// (no smoothing, no rotation) while isFollow is on and the level is not complete. In the
// tutorial it also stages the exit reveal (ShowLift): it swings over to the exit, lets it open,
// swings back to (40, 0, 0) and hands over to the chase, 2.45 s after the first damage.
#pragma once

#include "platform/core/game_object.h"

class MainCamera : public engine::Component {
public:
    // Scene lookup: the first active MainCamera, cached until it is destroyed.
    static MainCamera* Instance();

    // Following is on. Set by the player's first frame and at the end of the reveal; cleared
    // when the reveal starts and when the player enters the exit.
    bool isFollow = false;

    // The tutorial's exit reveal; hosted by the damaged item's component.
    engine::Routine ShowLift();

    engine::Vec3 followOffset() const { return offset; }

    void FixedUpdate() override;

private:
    static inline engine::Ref<MainCamera> instance;
    // Camera position minus player position while following (world units).
    engine::Vec3 offset{};
    // A reveal is running: a second damage during it must not raise a second alarm.
    bool revealing_ = false;

    friend void RegisterExitTypes();
};
