// People: a visitor. Strolls its waypoint loop, watches each exhibit in one of five poses
// ("Random" 1..5 with "Watching"), turns to the waypoint's heading on arrival, and reacts to
// nearby vandalism (OnRun, started by the player) with an emoji and an early departure.
#pragma once

#include <vector>

#include "characters/Character.h"
#include "platform/scene/effects_components.h"

class People : public Character {
public:
    // [PeopleEmoji::Mad, Scared, Angry, Angry2]
    std::vector<engine::Ref<engine::ParticleSystem>> emoji;
    // From the moment the player disturbs this visitor until its reaction is over.
    bool isDisturbed = false;

    // The reaction to a disturbance. Must be hosted by the disturbing component (the player),
    // because its first step stops every routine of this visitor.
    engine::Routine OnRun();

protected:
    void Start() override;
    void Update() override;
    void OnLegStarted() override;

private:
    // Whether the agent turns the visitor along its path (as set in content). Switched off
    // while the visitor watches, so the braking agent does not undo the turn to the exhibit.
    bool agentTurns_ = true;

    friend void RegisterCharactersTypes();
};
