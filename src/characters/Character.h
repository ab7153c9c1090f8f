// Character: the navigation-mesh walker that guards and visitors share. It walks a closed loop
// of waypoints (`destinations`) and pauses a random time at each; the subclasses notice arrival
// on their frame tick and start the next leg. Depends on the engine's NavMeshAgent and Animator
// on the same scene object (the subclasses fetch them on their first frame).
#pragma once

#include <vector>

#include "characters/CharacterTypes.h"
#include "platform/core/game_object.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/navigation_components.h"

class Character;

// The write-only `_AnimStat` property: assigning a level sets the animation float "Locomotion"
// to level / 10. Nothing keeps the value, so there is nothing to read back.
class AnimStatProperty {
public:
    explicit AnimStatProperty(Character& owner) : owner_(owner) {}
    AnimStatProperty(const AnimStatProperty&) = delete;
    AnimStatProperty& operator=(const AnimStatProperty&) = delete;
    AnimStatProperty& operator=(AnimStat value);

private:
    Character& owner_;
};

class Character : public engine::Component {
public:
    AIType _AIType = AIType::Guard;
    engine::Ref<engine::NavMeshAgent> _NavMeshAgent;
    engine::Ref<engine::Animator> _Animator;
    // The waypoint loop in walking order: editor entries first, then what Destination appends.
    std::vector<engine::Ref<engine::Transform>> destinations;

    // Write-only: `character._AnimStat = AnimStat::Running;`
    AnimStatProperty _AnimStat{*this};

protected:
    // Waypoint of the current or last leg; starts at 0, so the first leg goes to waypoint 1.
    int currentDestinationIndex = 0;
    // True while a leg is being walked (destination set, arrival not yet noticed).
    bool isDestinationSet = false;
    // Pause at a waypoint in seconds: x the shortest, y the longest (both ends possible).
    engine::Vec2 waitingTime{};

    // First frame: start the first patrol leg. Subclasses replace it and call it themselves.
    void Start() override;

    // One patrol leg: (1 s if isExclaim), a random pause, then walk to the next waypoint.
    // Started on the character's own component.
    engine::Routine SetDestination(bool isExclaim = false);

    // Arrival test shared by the subclasses' frame ticks: a leg is on and the agent is within
    // 0.2 of its waypoint.
    bool HasArrived() const;
    // Called when a leg sets off (after the agent has its destination).
    virtual void OnLegStarted() {}
    // Sends the agent to a point (logged once when the object has no agent).
    void SendAgentTo(engine::Vec3 target);
    // Called on arrival: logs once when the leg ended well short of its waypoint (off the mesh
    // or unreachable).
    void NoteArrival() const;

private:
    friend class AnimStatProperty;
    friend struct CharacterTestAccess;
    friend void RegisterCharactersTypes();
};
