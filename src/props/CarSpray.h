// CarSpray: a car that the player spray-paints, optionally standing on a turntable (its parent
// object), which then turns once every 18 s for ever. The player's spraying reads sprayColor and
// schedules the damage callback; the car itself only adds the turntable to the base's first frame.
#pragma once

#include "props/DamageItems.h"

class CarSpray : public DamageItems {
public:
    // The parent object (turntable) turns about its own y axis for ever.
    bool isRotate = false;
    // Paint colour: the brush takes it whole, the spray effect its rgb with alpha 1.
    engine::Color sprayColor = engine::Color::White();

protected:
    // The base's first frame, then the turntable.
    void Start() override;
};
