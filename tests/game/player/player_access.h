// Reaches the vandalism state that Player keeps private, for the tests only.
#pragma once

#include "player/Player.h"

struct PlayerTestAccess {
    static bool ReadyToRuin(const Player& p) { return p.isReadyToRuin; }
    static bool FirstDamage(const Player& p) { return p.isFirstDamage; }
    static float SmoothSpeed(const Player& p) { return p.smoothSpeed; }
};
