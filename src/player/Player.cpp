/*
 * Walks the player from joystick input on each physics step and carries out damage when the player
 * enters a zone tagged RuinTransform. Paintings and exhibits are hit by a single animated blow:
 * the zone starts the animation, and RuinPainting later lands it. A car is instead sprayed on
 * every FixedUpdate until the player leaves the zone. Both paths share _DamageItems, the current
 * target, and isReadyToRuin, which keeps the player turning towards that target and blocks other
 * zones meanwhile. The first act of damage also sets stopMove, which halts walking but not facing
 * or painting.
 */
#include "player/Player.h"

#include <cmath>
#include <limits>
#include <string>

#include "audio/AudioManager.h"
#include "characters/Guard.h"
#include "characters/People.h"
#include "exit/MainCamera.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "props/CarSpray.h"
#include "props/DamageItems.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "ui/UIManager.h"

namespace {
using QUORIX::Extentions;

constexpr float kTurnSmoothTime = 0.05f;   // seconds
constexpr float kMovingThreshold = 0.05f;  // joystick vector length
constexpr float kStoneSpeed = 50.0f;       // world units per second
constexpr float kFaceTime = 0.1f;          // seconds
constexpr float kCarDamageDelay = 2.0f;    // seconds
constexpr float kSprayClipSpeed = 2.5f;
// Zero-based index used to stop the sound, while playback starts it by the name "Spray"; the two
// must keep referring to the same row.
constexpr size_t kSpraySoundRow = 12;  // the sound table's spray row

void PlaySound(const char* name) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name);
}

// The car of a car zone: child 0 of child 0 of child 0 of the zone.
CarSpray* CarBehind(engine::Transform& zone) {
    // Each pass steps down one level and the loop ends early at a null, so a short chain and a
    // last child without CarSpray both return null.
    engine::Transform* t = &zone;
    for (int depth = 0; depth < 3 && t; ++depth) t = t->GetChild(0);
    return t ? t->gameObject().GetComponent<CarSpray>() : nullptr;
}
}  // namespace

// --- Locomotion ----------------------------------------------------------------------------

void Player::Start() {
    if (engine::Rig* rig = _Rig.Get()) rig->weight = 0;
    // Both references now name the same jet, so the tint set in OnTriggerEnter colours the
    // particles that carSpray plays.
    carSprayColor = carSpray;
    const GameManager* gm = GameManager::Instance();
    if (gm && gm->_LevelManager && gm->_LevelManager->_LevelType == LevelType::CarShowroom)
        Extentions::Show(spray.Get());
    _AnimStat = 0;
    speed = walkSpeed;
    if (MainCamera* cam = MainCamera::Instance()) cam->isFollow = true;
    if (engine::ClipPlayer* clips = _RigTarget.Get()) clips->SetSpeed("Spray 1", kSprayClipSpeed);
}

void Player::FixedUpdate() {
    // Facing and painting come before the early return below, so they go on while walking is
    // blocked.
    if (isReadyToRuin) FaceItem();
    if (isRuiningCar) PaintCar();

    const GameManager* gm = GameManager::Instance();
    if (!gm)
        engine::log::WarningOnce("player-no-manager:" + gameObject().Path(),
                                 gameObject().Path() + ": no GameManager in the scene; the player cannot move");
    // Returns without touching the locomotion value, which is why OnTriggerEnter zeroes it itself
    // when it sets stopMove.
    if (stopMove || !gm || gm->isPlayerCatch || gm->isLevelComplete || !gm->isGameStart) return;

    h = engine::input::GetAxis("Horizontal");
    v = engine::input::GetAxis("Vertical");
    // World axes, not the camera's, and deliberately not normalised.
    forward = engine::Vec3::Forward() * v;
    right = engine::Vec3::Right() * h;
    // With both axes at 1 the length is about 1.41, so a full diagonal is about 41% faster than a
    // straight walk.
    dir = right + forward;

    const float dt = world().time().fixedDeltaTime;
    const engine::Vec3 target = transform().position() + dir * speed * dt;
    if (engine::Rigidbody* body = rb.Get()) {
        body->MovePosition(target);
    } else {
        engine::log::WarningOnce("player-no-body:" + gameObject().Path(),
                                 gameObject().Path() + ": Player has no rb; it moves without collisions");
        transform().SetPosition(target);
    }

    // Squared lengths, so an input of exactly the threshold counts as standing still.
    if (dir.LengthSq() > kMovingThreshold * kMovingThreshold) {
        // The arguments are x then z, so the angle is a heading measured from the forward axis: x
        // = 1, z = 0 gives 90 degrees, and x = 0, z = -1 gives 180.
        targetAngle = std::atan2(dir.x, dir.z) * engine::kRad2Deg;
        // smoothSpeed is a member because the damping carries its turning velocity from one step
        // to the next. The infinity leaves the turn rate uncapped.
        angle = engine::SmoothDampAngle(transform().eulerAngles().y, targetAngle, smoothSpeed, kTurnSmoothTime,
                                        std::numeric_limits<float>::infinity(), dt);
        // Through the body when it has one: turning the object directly would teleport the body
        // and drop this step's move.
        const engine::Quat heading = engine::Quat::Euler(0, angle, 0);
        if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic) body->MoveRotation(heading);
        else transform().SetRotation(heading);
        // _AnimStat shifts the blend while moving: a half-pushed stick gives 0.5 at stat 0 and 1.5
        // at stat 1. The standing branch leaves the shift out so the value stays near zero.
        SetLocomotion(dir.Length() + static_cast<float>(_AnimStat));
        if (_AnimStat == 1) ToogleFootSteps(true);
    } else {
        SetLocomotion(dir.Length());
        // Keeps a leftover push from carrying the body on after the stick is released. The
        // vertical part of the velocity is cleared too.
        if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vec3::Zero());
        ToogleFootSteps(false);
    }
}

void Player::ToogleFootSteps(bool state) {
    for (auto& step : footSteps)
        if (engine::GameObject* go = step.Get()) go->SetActive(state);
}

// Only makes the body dynamic, so a second call changes nothing. From then on FixedUpdate turns it
// through MoveRotation.
void Player::ToggleKinematic() {
    if (engine::Rigidbody* body = rb.Get()) body->SetKinematic(false);
}

void Player::SetLocomotion(float value) {
    if (engine::Animator* a = _Animator.Get()) a->SetFloat("Locomotion", value);
}

// --- Vandalism -----------------------------------------------------------------------------

void Player::OnTriggerEnter(engine::Collider& other) {
    // A zone entered during another ruin is skipped, not queued; it has to be entered again later.
    if (!other.gameObject().CompareTag("RuinTransform") || isReadyToRuin) return;
    engine::GameObject& zone = other.gameObject();

    // A painting or an exhibit: the zone is a direct child of the item.
    engine::Transform* parent = zone.transform().parent();
    // A null item makes both casts below null, so a zone without a suitable parent falls through
    // to the car search.
    DamageItems* item = parent ? parent->gameObject().GetComponent<DamageItems>() : nullptr;
    auto* painting = dynamic_cast<Painting*>(item);
    auto* exhibit = dynamic_cast<MuseumItem*>(item);
    if (painting || exhibit) {
        // Runs before any state changes, so an ignored zone leaves the player free to use others.
        // An exhibit already smashed passes this test and is turned away further down.
        if (exhibit && !exhibit->isDestoy && (!exhibit->stoneDestination || !stone)) {
            // Without a stone or a place to throw it the blow could not land; leave the exhibit be.
            engine::log::WarningOnce("player-no-stone:" + exhibit->gameObject().Path(),
                                     exhibit->gameObject().Path() +
                                         (exhibit->stoneDestination ? ": the Player has no stone to throw"
                                                                    : ": exhibit has no stoneDestination") +
                                         "; the zone is ignored");
            return;
        }
        isReadyToRuin = true;
        _DamageItems = item;
        if (item->arrow) {
            Extentions::Hide(item->arrow.Get());
            Extentions::Hide(item->damgePos.Get());
        }
        if (exhibit) {
            // An exhibit is smashed only once.
            if (exhibit->isDestoy) {
                // Takes back the flag raised above, otherwise the player would stay locked onto a
                // finished exhibit and ignore other zones.
                isReadyToRuin = false;
                return;
            }
            // Marked before the blow lands, so coming back while the stone is still flying cannot
            // start a second one.
            exhibit->isDestoy = true;
        }
        // Only the first act stops the player; later ones leave stopMove as it is.
        if (!isFirstDamage) {
            isFirstDamage = true;
            stopMove = true;
            SetLocomotion(0);
        }
        OnRuinPainting();
        return;
    }

    // A car: the zone holds it three levels down along first children.
    CarSpray* car = CarBehind(zone.transform());
    if (!car) {
        engine::log::WarningOnce("player-empty-zone:" + zone.Path(),
                                 zone.Path() +
                                     ": \"RuinTransform\" zone with no Painting or MuseumItem on its parent and no "
                                     "CarSpray at child 0/0/0; the zone is ignored");
        return;
    }
    isReadyToRuin = true;
    _DamageItems = car;
    // The brush colours what PaintCar leaves on the car and the jet colours the particles in the
    // air, so both take the car's colour.
    if (engine::PaintBrush* b = brush.Get()) b->color = car->sprayColor;
    if (engine::Rig* rig = _Rig.Get()) rig->weight = 1;
    if (engine::ParticleSystem* jet = carSprayColor.Get())
        jet->SetStartColor({car->sprayColor.r, car->sprayColor.g, car->sprayColor.b, 1});
    if (engine::ParticleSystem* jet = carSpray.Get()) {
        // OnTriggerExit hides the jet, so it has to be shown again before it plays.
        Extentions::Show(jet);
        jet->Play();
    }
    isRuiningCar = true;
    if (!isFirstDamage) {
        isFirstDamage = true;
        stopMove = true;
        SetLocomotion(0);
        // Only the first act of the attempt reports the car's damage.
        engine::Ref<CarSpray> damaged(car);
        world().CallLater(
            kCarDamageDelay,
            [damaged] {
                if (CarSpray* c = damaged.Get()) c->OnDamagerItem();
            },
            car);
    }
    PlaySound("Spray");
    StartleVisitors();
    Extentions::Hide(car->arrow.Get());
    Extentions::Hide(car->damgePos.Get());
}

void Player::OnTriggerExit(engine::Collider& other) {
    if (!other.gameObject().CompareTag("RuinTransform")) return;
    if (engine::Rig* rig = _Rig.Get()) rig->weight = 0;
    // Only a car has a jet and a looping job to end here. For paintings and exhibits the blow
    // itself finishes the work in RuinPainting.
    if (isRuiningCar) {
        Extentions::Hide(carSpray.Get());
        if (UIManager* ui = UIManager::Instance()) ui->OnAnimateRadialMoney();
        if (AudioManager* audio = AudioManager::Instance())
            if (kSpraySoundRow < audio->sounds.size())
                if (engine::AudioSource* src = audio->sounds[kSpraySoundRow].source.Get()) src->Stop();
    }
    // Cleared after the block above, which needs the flag to know that a car was being sprayed.
    isRuiningCar = false;
    isReadyToRuin = false;
}

void Player::OnRuinPainting() {
    if (engine::Animator* a = _Animator.Get()) {
        // The side is chosen before Ruin is raised, so it is already in place when the animator
        // reacts.
        a->SetBool("Left", QUORIX::Helper::RandomInt(0, 2) == 0);
        a->SetBool("Ruin", true);
    }
}

// Lands the blow that OnRuinPainting started. Whatever the target, even none, it lowers Ruin and
// isReadyToRuin, so a lost item cannot leave the player stuck in the swing.
void Player::RuinPainting() {
    DamageItems* item = _DamageItems.Get();
    if (auto* painting = dynamic_cast<Painting*>(item)) {
        if (engine::ParticleSystem* fx = throwEffect.Get()) fx->Play();
        painting->SpawnSplash();
    } else if (dynamic_cast<MuseumItem*>(item)) {
        ThrowStone();
    } else {
        // A blow with nothing (or a car) to land on: the item was destroyed, or the animation
        // event fired outside a ruin. Nothing is thrown.
        engine::log::WarningOnce("player-blow-without-item:" + gameObject().Path(),
                                 gameObject().Path() + ": RuinPainting with no painting or exhibit to hit");
    }
    if (engine::Animator* a = _Animator.Get()) a->SetBool("Ruin", false);
    // Visitors react when the blow falls, whereas a car startles them as soon as spraying begins.
    StartleVisitors();
    isReadyToRuin = false;
}

void Player::ThrowStone() {
    auto* exhibit = dynamic_cast<MuseumItem*>(_DamageItems.Get());
    engine::GameObject* rock = stone.Get();
    engine::Transform* destination = exhibit ? exhibit->stoneDestination.Get() : nullptr;
    // OnTriggerEnter checked the stone and destination too, but time passes during the swing and
    // either may have been destroyed since.
    if (!exhibit || !rock || !destination) {
        engine::log::WarningOnce("player-stone-lost:" + gameObject().Path(),
                                 gameObject().Path() +
                                     ": the stone or the exhibit's stoneDestination is gone; "
                                     "nothing is thrown");
        return;
    }
    // Detached so that it no longer follows the player's movement in flight; the true argument
    // keeps its world placement.
    rock->transform().SetParent(nullptr, true);
    Extentions::Show(rock);
    // The same stone serves for later throws, so a body is added only when it has none.
    if (!rock->GetComponent<engine::Rigidbody>()) rock->AddComponent<engine::Rigidbody>();
    // Without a stonePos the stone flies from wherever it already is.
    if (engine::Transform* start = stonePos.Get()) rock->transform().SetPosition(start->position());
    // Speed is fixed, not duration: 25 units take half a second. The exhibit is damaged on
    // arrival, when DamageItem is called by name on its object, so renaming that method means
    // changing this string.
    engine::tween::MoveTo(*rock, {.position = destination->position(),
                                  .speed = kStoneSpeed,
                                  .easetype = "linear",
                                  .oncomplete = "DamageItem",
                                  .oncompletetarget = engine::Ref<engine::GameObject>(&exhibit->gameObject())});
}

// Called on every step while isReadyToRuin holds, so the turn is renewed until the blow or the
// exit. Turning about y alone keeps the player upright.
void Player::FaceItem() {
    const DamageItems* item = _DamageItems.Get();
    if (!item) return;
    engine::tween::LookTo(
        gameObject(),
        {.looktarget = item->transform().position(), .axis = "y", .time = kFaceTime, .easetype = "linear"});
}

void Player::PaintCar() {
    const engine::ParticleSystem* jet = carSpray.Get();
    const engine::PaintBrush* paint = brush.Get();
    if (!jet || !paint) return;
    const engine::Transform& nozzle = jet->transform();
    // The ray follows the jet's own direction, so paint lands where the spray points. The range is
    // practically unlimited and the layer mask does the filtering; a hit on something without a
    // PaintCanvas leaves no mark.
    auto hit =
        engine::physics::Raycast(world(), nozzle.position(), nozzle.forward(), 1e6f, static_cast<uint32_t>(_LayerMask));
    if (!hit || !hit->collider) return;
    if (engine::PaintCanvas* canvas = hit->collider->gameObject().GetComponent<engine::PaintCanvas>())
        canvas->Paint(*paint, hit->point, hit->normal);
}

void Player::StartleVisitors() {
    const auto found = engine::physics::OverlapSphere(world(), transform().position(), overlapRadius);
    for (engine::Collider* c : found) {
        if (!c) continue;
        People* visitor = c->gameObject().GetComponent<People>();
        if (!visitor || visitor->isDisturbed) continue;
        // Set before the routine starts, so a visitor with several colliders in the sphere, or one
        // met again by a later act, runs only once.
        visitor->isDisturbed = true;
        // Hosted here: the visitor's own routines are stopped by OnRun's first step.
        StartCoroutine(visitor->OnRun());
    }
}

engine::Routine Player::Laugh() {
    co_await engine::WaitSeconds{0.25f};
    // The manager is looked up after the wait, so if it has gone by then the laugh is simply
    // skipped.
    PlaySound("MaleLaughs");
}

// The catch completes on the guard's side: once the 0.1 second turn ends, CatchPlayer is called by
// name on the guard's object. A null guard means neither the turn nor that call happens.
void Player::LookAtGuard(Guard* guard) {
    if (!guard) return;
    engine::tween::LookTo(gameObject(), {.looktarget = guard->transform().position(),
                                         .axis = "y",
                                         .time = kFaceTime,
                                         .easetype = "linear",
                                         .oncomplete = "CatchPlayer",
                                         .oncompletetarget = engine::Ref<engine::GameObject>(&guard->gameObject())});
}
