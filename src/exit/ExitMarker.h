// ExitMarker: shows the player the way out once the exit stands open. It sits beside the Lift
// on the exit's object: while the exit is open and the player is not yet inside (and the level
// has not ended), `glow` (a light on the lift or the car, content) is shown and gently pulses,
// and `edgeArrow` (a HUD picture pointing right, content) stands at the edge of the screen,
// turned towards the exit, whenever the exit is off screen. The waiting spot in front of the
// exit (Lift.exitSpot) is where guards gather: it is never what marks the goal.
//
// Reaches GameManager by Instance and the main camera and the UI's screen size through the
// engine; sets nothing that other components read.
#pragma once

#include "platform/base/math.h"
#include "platform/core/world.h"

class Lift;

class ExitMarker : public engine::Component {
public:
    engine::Ref<engine::GameObject> glow;
    engine::Ref<engine::GameObject> edgeArrow;
    // The point of the exit that must be on screen for the arrow to stand down (local to the exit).
    engine::Vec3 markPoint{0, 1.5f, 0};
    // Canvas units between the arrow's centre and the screen edge, and at the top, where the
    // HUD's top row covers the view (an exit behind it counts as out of view).
    float edgeMargin = 90;
    float topMargin = 260;

    // The exit is open and waits for the player.
    bool IsMarking() const;

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void PlaceArrow(bool marking);
    engine::Vec3 glowScale_{1, 1, 1};
};
