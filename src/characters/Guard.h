// Guard: a Character that patrols until GameManager raises the alarm, then runs after the
// player every frame and catches and beats the player once within hitDistance (which loses the
// level). Once the player is inside the exit it heads for the exit's waiting spot instead.
// GameManager::ChasePlayer / Chase / LoosePlayer drive the alarm from outside.
#pragma once

#include <vector>

#include "characters/Character.h"
#include "platform/scene/effects_components.h"

class Guard : public Character {
public:
    // Running after the player (set by GameManager's chase, cleared by LoosePlayer).
    bool isChasingPlayer = false;
    // This guard has caught the player; it catches at most once.
    bool isChased = false;
    // Tweens and routines were stopped on the first chasing frame.
    bool isStopCoroutine = false;
    // [GuardEmoji::Angry, GuardEmoji::Exclam]
    std::vector<engine::Ref<engine::ParticleSystem>> emoji;
    // Distance to the player on the last chasing frame (shown for tuning, read by nothing).
    float playerDistance = 0;
    // Catch distance: the distance must be strictly below it.
    float hitDistance = 0;

    // The catch: attack animation, punches every 0.4 s, game over after 2 s.
    void CatchPlayer();
    // Stops every tween on the guard's object and every routine on this component.
    void StopAllCoroutinesFun();

protected:
    void Start() override;
    void Update() override;

private:
    void Patrolling();
    void Chasing();
    engine::Routine StartPunchesAudio();
    engine::Routine StopPunchesAudio();

    // Sent to the exit's waiting spot once the player is inside.
    bool isPlayerEscape = false;

    friend void RegisterCharactersTypes();
};
