#include "characters/Character.h"

#include <string>

#include "kit/Helper.h"
#include "platform/base/log.h"

namespace {
// Metres between a waypoint and the end of the path to it beyond which the waypoint was not reached.
constexpr float kWaypointSlack = 1.0f;
}  // namespace

AnimStatProperty& AnimStatProperty::operator=(AnimStat value) {
    if (engine::Animator* a = owner_._Animator.Get()) a->SetFloat("Locomotion", static_cast<float>(value) / 10.0f);
    return *this;
}

void Character::Start() { StartCoroutine(SetDestination(false)); }

engine::Routine Character::SetDestination(bool isExclaim) {
    if (isExclaim) co_await engine::WaitSeconds{1.0f};
    co_await engine::WaitSeconds{QUORIX::Helper::RandomFloat(waitingTime.x, waitingTime.y)};
    // The only guard against two legs overlapping: a leg started meanwhile wins.
    if (isDestinationSet) co_return;

    const int count = static_cast<int>(destinations.size());
    if (count == 0) {
        engine::log::WarningOnce("character-no-waypoints:" + gameObject().Path(),
                                 gameObject().Path() + ": has no waypoints; it stays where it is");
        co_return;
    }
    currentDestinationIndex = (currentDestinationIndex + 1) % count;
    if (_AIType != AIType::Guard && _Animator) _Animator->SetBool("Watching", false);

    engine::Transform* waypoint = destinations[static_cast<size_t>(currentDestinationIndex)].Get();
    if (!waypoint) {
        engine::log::WarningOnce(
            "character-null-waypoint:" + gameObject().Path() + ":" + std::to_string(currentDestinationIndex),
            gameObject().Path() + ": waypoint " + std::to_string(currentDestinationIndex) +
                " is missing; that leg is skipped");
        // Try the next waypoint after another pause rather than standing for ever.
        StartCoroutine(SetDestination(false));
        co_return;
    }
    SendAgentTo(waypoint->position());
    _AnimStat = AnimStat::Walking;
    isDestinationSet = true;
    OnLegStarted();
}

bool Character::HasArrived() const {
    const engine::NavMeshAgent* agent = _NavMeshAgent.Get();
    return isDestinationSet && agent && agent->remainingDistance() < 0.2f;
}

void Character::SendAgentTo(engine::Vec3 target) {
    engine::NavMeshAgent* agent = _NavMeshAgent.Get();
    if (!agent) {
        engine::log::WarningOnce("character-no-agent:" + gameObject().Path(),
                                 gameObject().Path() + ": has no NavMeshAgent; it cannot walk");
        return;
    }
    // The agent itself reports (once, with the path) a destination it cannot reach.
    agent->SetDestination(target);
}

void Character::NoteArrival() const {
    const size_t index = static_cast<size_t>(currentDestinationIndex);
    const engine::Transform* waypoint = index < destinations.size() ? destinations[index].Get() : nullptr;
    if (!waypoint) return;
    // Where the agent's path ended, not where it stands: one held back by others already at a
    // shared waypoint has arrived short of it, and the waypoint is fine.
    const engine::NavMeshAgent* agent = _NavMeshAgent.Get();
    engine::Vec3 gap = waypoint->position() - (agent ? agent->pathEndPosition() : transform().position());
    gap.y = 0;
    // The path ended at the nearest point the agent could reach: the waypoint is off the mesh
    // or cut off. The loop goes on from here.
    if (gap.Length() > kWaypointSlack)
        engine::log::WarningOnce("character-waypoint-off-mesh:" + gameObject().Path() + ":" + std::to_string(index),
                                 gameObject().Path() + ": waypoint " + std::to_string(index) + " (" +
                                     waypoint->gameObject().Path() +
                                     ") is off the navigation mesh or cannot be reached; the character stops "
                                     "at the nearest point");
}
