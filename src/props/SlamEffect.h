// SlamEffect: spawns an impact effect the first time its object touches the "Ground". After
// that contact slamEffect holds the spawned instance, and later contacts do nothing.
#pragma once

#include "platform/core/game_object.h"
#include "platform/scene/physics_components.h"

class SlamEffect : public engine::Component {
public:
    // The impact template; after the first ground contact, the created instance.
    engine::Ref<engine::GameObject> slamEffect;
    // True once the impact has been spawned.
    bool isSlam = false;

    void OnCollisionEnter(engine::Collision& collision) override;
};
