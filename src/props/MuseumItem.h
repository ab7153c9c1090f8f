// MuseumItem: an exhibit built of pieces (a skeleton) that a thrown stone knocks apart. The
// stone's flight tween calls DamageItem by name on arrival: smoke, the GetObjects collapse,
// a camera shake, a HeavyImpact pulse, the money burst, "Punches", and the damage callback
// 1.5 s later. The same scene object carries the GetObjects component.
#pragma once

#include "props/DamageItems.h"

class MuseumItem : public DamageItems {
public:
    // Where the thrown stone flies to.
    engine::Ref<engine::Transform> stoneDestination;
    // Set by the player when it begins on this exhibit; a smashed exhibit is not smashed again.
    bool isDestoy = false;
    // Played when the stone arrives.
    engine::Ref<engine::ParticleSystem> smokeEffect;

    // The stone has arrived ("oncomplete" "DamageItem" of the stone's tween).
    void DamageItem();
};
