// Reaches the patrol state that Character keeps protected, for the tests only.
#pragma once

#include "characters/Character.h"

struct CharacterTestAccess {
    static int Index(const Character& c) { return c.currentDestinationIndex; }
    static bool Walking(const Character& c) { return c.isDestinationSet; }
    static engine::Routine Leg(Character& c, bool isExclaim = false) { return c.SetDestination(isExclaim); }
};
