// Player: the prankster the user steers. One component on the player's scene object (tag
// "Player"), registered as Singleton<Player>. It moves along the world axes under the joystick
// on every physics step and turns smoothly toward where it moves (locomotion), and vandalises
// whatever item's "RuinTransform" zone it walks into (vandalism): paint at a painting, a stone
// at an exhibit, spray on a car. Other components pull its public fields (stopMove, _AnimStat,
// speed, rb, _Rig, carSpray, emoji, ...).
#pragma once

#include <vector>

#include "kit/Singleton.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/physics_components.h"

class DamageItems;
class Guard;

class Player : public Singleton<Player> {
public:
    // Parameters: float "Locomotion"; bools "Left", "Ruin", "Catched", "Watching"; trigger "Drive".
    engine::Ref<engine::Animator> _Animator;
    // 0 = walk mode (before the alarm), 1 = run mode (from the start of the chase).
    int _AnimStat = 0;
    engine::Ref<engine::Rigidbody> rb;
    float speed = 0;      // world units per second, walkSpeed or runSpeed
    float walkSpeed = 0;  // world units per second
    float runSpeed = 0;   // world units per second

private:
    float smoothSpeed = 0;  // degrees per second, state of the turning smooth-damp
    float targetAngle = 0;  // degrees
    float angle = 0;        // degrees, heading applied on the last moving step
    float h = 0;
    float v = 0;
    engine::Vec3 forward{};
    engine::Vec3 right{};
    engine::Vec3 dir{};  // not normalised

public:
    // Weight 0 except while spraying a car.
    engine::Ref<engine::Rig> _Rig;
    // Plays the spraying motion ("Spray 1" at 2.5x).
    engine::Ref<engine::ClipPlayer> _RigTarget;
    // Active only while running.
    std::vector<engine::Ref<engine::GameObject>> footSteps;
    engine::Ref<engine::ParticleSystem> throwEffect;

private:
    bool isReadyToRuin = false;

public:
    // The item being vandalised.
    engine::Ref<DamageItems> _DamageItems;
    // Visitors within this radius (world units) are startled by an act of vandalism.
    float overlapRadius = 0;
    bool isRuiningCar = false;
    engine::Ref<engine::ParticleSystem> poofEffect;
    // The spray jet; also the origin and direction of the paint ray.
    engine::Ref<engine::ParticleSystem> carSpray;

private:
    // The spray effect's main settings, whose start colour is set per car (taken on the first frame).
    engine::Ref<engine::ParticleSystem> carSprayColor;

public:
    engine::Ref<engine::GameObject> stone;
    engine::Ref<engine::Transform> stonePos;
    // [PlayerEmoji::LaughCry, PlayerEmoji::Cry]
    std::vector<engine::Ref<engine::ParticleSystem>> emoji;
    // The spray can, shown only in a car showroom.
    engine::Ref<engine::GameObject> spray;
    // Movement is suspended (first damage, lift reveal, inside the exit).
    bool stopMove = false;
    // Layers the paint ray can hit (a bit per layer).
    int _LayerMask = 0;
    engine::Ref<engine::PaintBrush> brush;

private:
    bool isFirstDamage = false;

public:
    // Starts the ruin animation (one of two variants, by "Left").
    void OnRuinPainting();
    // The blow, called by the ruin animation's event: paint at a painting, a stone at an exhibit.
    void RuinPainting();
    // The laugh after a damage (started by the damaged item).
    engine::Routine Laugh();
    // Turns to the guard, then lets it catch the player.
    void LookAtGuard(Guard* guard);

protected:
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void ToogleFootSteps(bool state);
    void ToggleKinematic();
    void FaceItem();
    void PaintCar();
    void StartleVisitors();
    void ThrowStone();
    void SetLocomotion(float value);

    friend struct PlayerTestAccess;
    friend void RegisterPlayerTypes();
};
