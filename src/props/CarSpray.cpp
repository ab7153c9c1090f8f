/*
 * Gives a car the shared first-frame setup of a damage item and, if asked, an endless turn of the
 * object it stands on.
 */
#include "props/CarSpray.h"

#include "platform/base/log.h"
#include "platform/core/world.h"

void CarSpray::Start() {
    // The base step comes first so that the early returns below, for a fixed car or a missing
    // parent, cannot skip its registration and arrow.
    DamageItems::Start();
    if (!isRotate) return;
    // The turn is applied to the parent, so whatever else stands on the turntable goes round with
    // the car.
    engine::Transform* turntable = transform().parent();
    if (!turntable) {
        engine::log::WarningOnce("car-noturntable:" + gameObject().Path(),
                                 "Car " + gameObject().Path() + " is set to rotate but has no parent to turn");
        return;
    }
    // One turn about the turntable's own y axis every 360 / 20 = 18 s, for ever.
    engine::tween::RotateBy(turntable->gameObject(), {.amount = {0, 360, 0},
                                                      .speed = 20.0f,
                                                      .easetype = "linear",
                                                      .looptype = engine::LoopType::Loop,
                                                      .islocal = true});
}
