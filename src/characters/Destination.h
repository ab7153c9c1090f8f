// Destination: a waypoint group placed under a character's scene object. On creation it hands
// its children (the waypoints, in child order) to that character, hides their editor markers,
// and moves itself under GameManager::allDestinationPoints so the waypoints stay put while the
// character walks.
#pragma once

#include "platform/core/game_object.h"

class Destination : public engine::Component {
public:
    void Awake() override;
};
