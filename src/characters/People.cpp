#include "characters/People.h"

#include "kit/Helper.h"
#include "platform/core/world.h"

void People::Start() {
    _AIType = AIType::People;
    _NavMeshAgent = gameObject().GetComponent<engine::NavMeshAgent>();
    _Animator = gameObject().GetComponent<engine::Animator>();
    if (_NavMeshAgent) agentTurns_ = _NavMeshAgent->updateRotation;
    _AnimStat = AnimStat::Idle;
    if (_Animator) {
        _Animator->SetInteger("Random", QUORIX::Helper::RandomInt(1, 6));
        _Animator->SetBool("Watching", true);
    }
    // Unlike a guard, a visitor tries to stroll whatever the number of its waypoints.
    Character::Start();
}

void People::Update() {
    if (!HasArrived()) return;
    NoteArrival();
    if (_NavMeshAgent) _NavMeshAgent->updateRotation = false;
    // The waypoint's own heading says which way the visitor looks at the exhibit.
    const size_t index = static_cast<size_t>(currentDestinationIndex);
    if (const engine::Transform* waypoint = index < destinations.size() ? destinations[index].Get() : nullptr)
        engine::tween::RotateTo(gameObject(), {.y = waypoint->eulerAngles().y, .time = 0.2f, .easetype = "linear"});
    isDestinationSet = false;
    _AnimStat = AnimStat::Idle;
    if (_Animator) {
        _Animator->SetInteger("Random", QUORIX::Helper::RandomInt(1, 6));
        _Animator->SetBool("Watching", true);
    }
    StartCoroutine(SetDestination(false));
}

engine::Routine People::OnRun() {
    // Hosted by the player: this visitor may be destroyed while the routine waits.
    engine::Ref<People> self(this);
    StopAllCoroutines();
    if (!emoji.empty()) {
        const size_t pick = static_cast<size_t>(QUORIX::Helper::RandomInt(0, static_cast<int>(emoji.size())));
        if (engine::ParticleSystem* e = emoji[pick].Get()) e->Play();
    }
    co_await engine::WaitSeconds{1.0f};
    if (!self) co_return;

    // The leg of SetDestination without its pause and without its overlap test.
    if (const int count = static_cast<int>(destinations.size()); count > 0) {
        currentDestinationIndex = (currentDestinationIndex + 1) % count;
        if (_Animator) _Animator->SetBool("Watching", false);
        if (const engine::Transform* waypoint = destinations[static_cast<size_t>(currentDestinationIndex)].Get())
            SendAgentTo(waypoint->position());
        isDestinationSet = true;
        _AnimStat = AnimStat::Walking;
        OnLegStarted();
    }
    co_await engine::WaitSeconds{0.5f};
    if (!self) co_return;
    isDisturbed = false;
}

void People::OnLegStarted() {
    if (_NavMeshAgent) _NavMeshAgent->updateRotation = agentTurns_;
}
