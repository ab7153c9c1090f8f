// Painting: a picture that takes a paint splash. The player's throw calls SpawnSplash, which runs
// the damage callback, plays "PaintSplash", drops a splash next to the picture (straight above it
// on cloth levels) and, outside the tutorial, starts the money burst.
#pragma once

#include "props/DamageItems.h"

class Painting : public DamageItems {
public:
    // The splash template created on damage ({"template": "..."}).
    engine::Ref<engine::GameObject> splashPrefab;

    // Called by the player at the moment the paint is thrown.
    void SpawnSplash();
};
