/*
 * Spawns an impact effect on the first contact with the ground and ignores later ones.
 */
#include "props/SlamEffect.h"

#include "platform/base/log.h"
#include "platform/core/world.h"

void SlamEffect::OnCollisionEnter(engine::Collision& collision) {
    if (isSlam) return;
    // The collider's own object is preferred, with the collision's object as the fallback.
    engine::GameObject* other = collision.collider ? &collision.collider->gameObject() : collision.gameObject;
    if (!other || !other->CompareTag("Ground")) return;
    // Set before the template is checked, so a missing template is not tried again on later
    // contacts.
    isSlam = true;
    if (!slamEffect) {
        engine::log::WarningOnce("slam-noeffect:" + gameObject().Path(),
                                 "SlamEffect on " + gameObject().Path() + " has no slamEffect to spawn");
        return;
    }
    // Overwrites the template with its instance; isSlam keeps that instance from being used as a
    // template.
    slamEffect = world().Instantiate(*slamEffect, transform().position(), engine::Quat::Identity());
}
