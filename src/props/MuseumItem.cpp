/*
 * Plays out the smash of an exhibit once the stone lands. The effects, the collapse and the money
 * burst start at once, while the shared damage callback, with its alarm and laugh, is put off by a
 * timer.
 */
#include "props/MuseumItem.h"

#include "audio/AudioManager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "props/GetObjects.h"
#include "ui/UIManager.h"

namespace {
constexpr int kHeavyImpact = 6;
constexpr float kDamageCallbackDelay = 1.5f;
}  // namespace

void MuseumItem::DamageItem() {
    if (smokeEffect) smokeEffect->Play();
    // Only starts the collapse, which goes on over the following frames while the rest of this
    // method runs at once.
    if (GetObjects* pieces = gameObject().GetComponent<GetObjects>()) StartCoroutine(pieces->DestroySkeleton());
    else
        engine::log::WarningOnce("museum-nopieces:" + gameObject().Path(),
                                 "Museum item " + gameObject().Path() + " has no GetObjects; nothing falls apart");
    if (engine::CameraShaker* shaker = engine::CameraShaker::Instance(world()))
        shaker->ShakeOnce(5.0f, 7.5f, 0.0f, 0.75f);
    else
        engine::log::WarningOnce("museum-noshaker",
                                 "No CameraShaker in the scene: the smash does not shake the camera");
    engine::haptics::Pulse(kHeavyImpact);
    // The callback is found by its registered name, so this string must match the "OnDamagerItem"
    // operation that the DamageItems base declares.
    world().Invoke(*this, "OnDamagerItem", kDamageCallbackDelay);
    if (UIManager* ui = UIManager::Instance()) ui->OnAnimateRadialMoney();
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("Punches");
}
