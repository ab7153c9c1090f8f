// DamageItems: what every vandalisable exhibit shares. On its first frame an item registers with
// the GameManager and starts its bobbing arrow; OnDamagerItem is the damage callback that raises
// the alarm on the first act of a level (or, in the tutorial, starts the camera's exit reveal)
// and plays the common reactions (laugh, haptic pulse, markers hidden).
// Reaches GameManager, Player, Lift, MainCamera, AudioManager through their Instance accessors.
#pragma once

#include "platform/core/game_object.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/physics_components.h"

class DamageItems : public engine::Component {
public:
    // Marker above the item that bobs until the player reaches it; may be absent.
    engine::Ref<engine::GameObject> arrow;
    // The item's interaction zone (tagged "RuinTransform"). Kept for the editor; nothing reads it.
    engine::Ref<engine::Collider> damageTrigger;
    // Marker effect shown at the item until it is reached; hidden together with the arrow.
    engine::Ref<engine::ParticleSystem> damgePos;

    ~DamageItems() override = 0;

    // The damage callback: alarm decision, then laugh, MediumImpact pulse, markers hidden.
    // Called directly by Painting::SpawnSplash, as a timed call by MuseumItem::DamageItem and
    // by the player's car spraying ("OnDamagerItem").
    void OnDamagerItem();

protected:
    // First-frame step: register in GameManager::_DamageItems, start the arrow's bob.
    void Start() override;
};
