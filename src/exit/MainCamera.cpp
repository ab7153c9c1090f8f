/*
 * Drives the camera's transform in two ways that must not overlap: the physics step copies the
 * player's position plus offset, and ShowLift moves the camera with tweens. isFollow switches
 * between them, so the reveal clears it before its first tween and sets it again after its last.
 * The reveal also holds the player still, opens the exit through the GameManager's _Lift and ends
 * by starting the guards' chase.
 */
#include "exit/MainCamera.h"

#include "audio/AudioManager.h"
#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "player/Player.h"
#include "ui/UIManager.h"

using engine::WaitSeconds;
namespace tween = engine::tween;

namespace {
// The row of the sound table that falls silent when "Catching" starts.
constexpr size_t kAlarmSilencedRow = 6;
}  // namespace

// Searches only while the cached Ref is empty, so a camera from a newly loaded scene is found
// after the old one is gone. Gives null without a world or a camera.
MainCamera* MainCamera::Instance() {
    if (!instance)
        if (engine::World* w = engine::World::Current())
            instance = engine::Ref<MainCamera>(w->FindObjectOfType<MainCamera>());
    return instance.Get();
}

void MainCamera::FixedUpdate() {
    if (!isFollow) return;
    GameManager* gm = GameManager::Instance();
    if (gm && gm->isLevelComplete) return;
    if (Player* p = Player::Instance()) transform().SetPosition(p->transform().position() + offset);
}

engine::Routine MainCamera::ShowLift() {
    // Hosted by the damaged item, so the camera may be gone by the time a wait ends.
    engine::Ref<MainCamera> self(this);
    if (revealing_) co_return;
    revealing_ = true;
    // Cleared however the reveal ends (finished, or stopped with its host).
    struct RevealFlag {
        // Held as a Ref because the destructor can run after the camera has been destroyed.
        engine::Ref<MainCamera> cam;
        ~RevealFlag() {
            if (MainCamera* c = cam.Get()) c->revealing_ = false;
        }
    } flag{self};
    // Read before the first tween; the way back uses its y and z.
    const engine::Vec3 pos = transform().position();
    isFollow = false;
    if (Player* p = Player::Instance()) p->stopMove = true;
    co_await WaitSeconds{0.25f};
    if (!self) co_return;

    tween::MoveTo(gameObject(), {.y = 8.0f, .z = 10.0f, .time = 0.5f, .easetype = "linear"});
    GameManager* gm = GameManager::Instance();
    if (Lift* lift = gm ? gm->_Lift.Get() : nullptr)
        tween::LookTo(gameObject(), {.looktarget = lift->transform().position(), .time = 0.5f, .easetype = "linear"});
    else engine::log::WarningOnce("camera-nolift", "The exit reveal found no exit to show");
    // Covers the 0.5 s swing and leaves 0.5 s on the closed exit.
    co_await WaitSeconds{1.0f};
    if (!self) co_return;

    gm = GameManager::Instance();
    if (Lift* lift = gm ? gm->_Lift.Get() : nullptr) lift->OpenDoor();
    co_await WaitSeconds{0.6f};
    if (!self) co_return;

    tween::MoveTo(gameObject(), {.y = pos.y, .z = pos.z, .time = 0.5f, .easetype = "linear"});
    tween::RotateTo(gameObject(), {.position = engine::Vec3{40, 0, 0}, .time = 0.5f, .easetype = "linear"});
    co_await WaitSeconds{0.6f};
    if (!self) co_return;

    if (Player* p = Player::Instance()) p->stopMove = false;
    gm = GameManager::Instance();
    if (gm) gm->ChasePlayer();
    isFollow = true;
    if (gm) gm->isTutorial = false;
    if (UIManager* ui = UIManager::Instance()) ui->OnAnimateRadialMoney();
    if (AudioManager* audio = AudioManager::Instance()) {
        // The size check comes first, as a sound table of six rows or fewer has no row 6.
        if (audio->sounds.size() > kAlarmSilencedRow && audio->sounds[kAlarmSilencedRow].source)
            audio->sounds[kAlarmSilencedRow].source->Stop();
        audio->Play("Catching");
    }
}
