// Lift: the level's one exit, either a lift (two door leaves that scale open) or a getaway car
// behind a two-leaf gate (isCar). It stays solid until OpenDoor (the alarm, or the tutorial's
// reveal) turns its box volume into a trigger; the player's entry then runs the scripted ending:
// the lift closes and rises (level complete at 1.3 s), or the player hops into the car, which
// backs up and drives off (level complete 1.85 s after the hop). Guards read isPlayerEnter and
// exitSpot. Reaches GameManager, Player, MainCamera, AudioManager and UIManager by Instance.
#pragma once

#include <vector>

#include "platform/core/game_object.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/physics_components.h"

class Lift : public engine::Component {
public:
    // Lift form: the two door leaves.
    engine::Ref<engine::GameObject> door1;
    engine::Ref<engine::GameObject> door2;
    // Car form: the driver's seat marker, where the player's hop ends.
    engine::Ref<engine::GameObject> player;
    // The player has entered the open exit (never cleared).
    bool isPlayerEnter = false;
    // Car form instead of the lift form.
    bool isCar = false;

    // Car form: the gate; child 0 and child 1 are its leaves.
    engine::Ref<engine::Transform> toonGate;
    // Waiting spot in front of the exit: shown while it stands open; chasing guards run there
    // once the player is inside.
    engine::Ref<engine::GameObject> exitSpot;
    // Bobbing marker above the exit; may be absent.
    engine::Ref<engine::GameObject> arrow;

    // Opens the exit (alarm, or the tutorial's reveal). Twice replays the tweens.
    void OpenDoor();
    // OpenDoor has been called: the exit stands open (or the player is already inside).
    bool IsOpen() const { return opened_; }

    const std::vector<engine::Ref<engine::ParticleSystem>>& smokes() const { return carSmokes; }

private:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // Lift form: doors close, the lift rises, the guards give up, level complete at 1.3 s.
    engine::Routine CloseDoor();
    // Car form, started by the hop's completion ("EscapeCar"): back up, drive off, level
    // complete 1.85 s after the hop.
    engine::Routine EscapeCar();
    // The exit's box volume (solid while shut, a trigger once open).
    engine::BoxCollider* Volume();

    // Car form: exhaust smoke played when the car starts off.
    std::vector<engine::Ref<engine::ParticleSystem>> carSmokes;
    bool opened_ = false;

    friend void RegisterExitTypes();
};
