/*
 * Runs a level's exit, either a lift or a car, from closed to level complete. OpenDoor opens the
 * doors or gate and makes the box a trigger; the player's entry then sets isPlayerEnter, stops the
 * player's own movement and hangs the body under the exit. From there a timed routine, CloseDoor
 * or EscapeCar, moves the exit with the player on it, calls LoosePlayer and lastly LevelComplete.
 * Those routines do not wait for their tweens to finish, so waits and tween times have to be
 * changed together.
 */
#include "exit/Lift.h"

#include "audio/AudioManager.h"
#include "exit/MainCamera.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "player/Player.h"
#include "ui/UIManager.h"

using engine::WaitSeconds;
namespace tween = engine::tween;

namespace {
void PlaySound(const char* name) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name);
}
}  // namespace

engine::BoxCollider* Lift::Volume() {
    engine::BoxCollider* box = gameObject().GetComponent<engine::BoxCollider>();
    if (!box)
        engine::log::WarningOnce("lift-novolume:" + gameObject().Path(),
                                 "Exit " + gameObject().Path() + " has no BoxCollider; the player cannot enter it");
    return box;
}

void Lift::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->_Lift = engine::Ref<Lift>(this);
    else
        engine::log::WarningOnce("lift-nogm:" + gameObject().Path(),
                                 "Exit " + gameObject().Path() + " found no GameManager to register with");
    if (arrow)
        tween::MoveTo(
            *arrow,
            {.y = 10.0f, .time = 0.75f, .easetype = "linear", .looptype = engine::LoopType::PingPong, .islocal = true});
    else engine::log::Info("Exit " + gameObject().Path() + " has no arrow; it is shown without one");
    QUORIX::Extentions::Hide(exitSpot.Get());
}

void Lift::OpenDoor() {
    opened_ = true;
    QUORIX::Extentions::Show(exitSpot.Get());
    if (isCar) {
        // As a trigger the box stops blocking the player and reports the entry to OnTriggerEnter
        // instead.
        if (engine::BoxCollider* box = Volume()) box->SetTrigger(true);
        engine::Transform* gate = toonGate.Get();
        if (!gate || gate->childCount() < 2) {
            engine::log::WarningOnce("lift-nogate:" + gameObject().Path(),
                                     "Exit " + gameObject().Path() + " is a car but its toonGate has not two leaves");
        } else {
            tween::RotateTo(gate->GetChild(0)->gameObject(),
                            {.y = -90.0f, .time = 0.6f, .easetype = "linear", .islocal = true});
            tween::RotateTo(gate->GetChild(1)->gameObject(),
                            {.y = 90.0f, .time = 0.6f, .easetype = "linear", .islocal = true});
        }
        // The gate stays where it stands when the car drives off.
        if (gate) gate->SetParent(nullptr, true);
    } else {
        // Only the x scale shrinks, so each leaf narrows to nothing. CloseDoor brings it back to
        // 1, which makes 1 the closed width.
        if (door1) tween::ScaleTo(*door1, {.x = 0.0f, .time = 0.5f, .easetype = "linear"});
        if (door2) tween::ScaleTo(*door2, {.x = 0.0f, .time = 0.5f, .easetype = "linear"});
        if (!door1 || !door2)
            engine::log::WarningOnce("lift-nodoors:" + gameObject().Path(),
                                     "Exit " + gameObject().Path() + " is a lift without both door leaves");
        if (engine::BoxCollider* box = Volume()) box->SetTrigger(true);
    }
}

void Lift::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player") || isPlayerEnter) return;
    Player* p = Player::Instance();
    if (!p) {
        engine::log::WarningOnce(
            "lift-noplayer:" + gameObject().Path(),
            "Exit " + gameObject().Path() + " was entered by an object tagged Player that is not the Player");
        return;
    }
    // Guard::Chasing reads this flag and sends guards to exitSpot instead of after the player.
    isPlayerEnter = true;

    engine::GameObject& body = p->gameObject();
    // Parented with the world pose kept, so the player does not jump now but is carried along when
    // the exit moves. The local move in the lift branch also counts on this parent.
    body.transform().SetParent(&transform(), true);
    p->stopMove = true;
    if (p->rb) p->rb->SetKinematic(true);

    if (isCar) {
        if (p->_Animator) p->_Animator->SetTrigger("Drive");
        if (player) {
            engine::Vec3 from = body.transform().position();
            engine::Vec3 seat = player->transform().position();
            // The hop's peak lies 1.25 above the midpoint: from (0, 0, 0) to a seat at (2, 1, 4)
            // it is (1, 1.75, 2).
            engine::Vec3 top = (from + seat) * 0.5f + engine::Vec3{0, 1.25f, 0};
            // EscapeCar is named as text and starts when the hop ends, so the car does not leave
            // before the player is seated.
            tween::MoveToPath(body, {.path = {from, top, seat},
                                     .speed = 20.0f,
                                     .easetype = "linear",
                                     .oncomplete = "EscapeCar",
                                     .oncompletetarget = engine::Ref<engine::GameObject>(&gameObject())});
        } else {
            // Without a seat the hop is skipped; the car still leaves.
            engine::log::WarningOnce("lift-noseat:" + gameObject().Path(),
                                     "Exit " + gameObject().Path() + " is a car without its player seat marker");
            StartCoroutine(EscapeCar());
        }
        tween::RotateTo(body, {.y = 0.0f, .time = 0.35f, .easetype = "linear"});
        PlaySound("CarStart");
    } else {
        if (p->_Animator) p->_Animator->SetBool("Watching", true);
        // In the exit's local space x and z go to 0 while the height is left alone. The turn's 0.3
        // s delay lets this move finish first.
        tween::MoveTo(body, {.x = 0.0f, .z = 0.0f, .time = 0.3f, .easetype = "linear", .islocal = true});
        tween::RotateTo(body, {.y = 180.0f, .time = 0.5f, .delay = 0.3f, .easetype = "linear"});
        StartCoroutine(CloseDoor());
    }

    if (MainCamera* cam = MainCamera::Instance()) cam->isFollow = false;
    QUORIX::Extentions::Hide(exitSpot.Get());
}

// Counted from the call, the leaves close from 0.1 to 0.3 s, the lift settles from 0.3 to 0.4 s
// and rises from 0.45 to 1.15 s. LoosePlayer comes at 0.9 s and LevelComplete at 1.3 s, after the
// rise.
engine::Routine Lift::CloseDoor() {
    co_await WaitSeconds{0.1f};
    if (door1) tween::ScaleTo(*door1, {.x = 1.0f, .time = 0.2f, .easetype = "linear"});
    if (door2) tween::ScaleTo(*door2, {.x = 1.0f, .time = 0.2f, .easetype = "linear"});
    // The lift settles to the floor, then rises out of the level with the player inside.
    tween::MoveTo(gameObject(), {.y = 0.0f, .time = 0.1f, .delay = 0.2f, .easetype = "linear", .islocal = true});
    tween::MoveTo(gameObject(), {.y = 10.0f, .time = 0.7f, .delay = 0.35f, .easetype = "linear", .islocal = true});
    PlaySound("MaleLaughs");
    co_await WaitSeconds{0.2f};
    PlaySound("Angry");
    co_await WaitSeconds{0.6f};
    if (GameManager* gm = GameManager::Instance()) gm->LoosePlayer();
    co_await WaitSeconds{0.4f};
    if (UIManager* ui = UIManager::Instance()) ui->LevelComplete();
}

// Counted from the call, the car backs up from 0.4 to 0.55 s and drives off until 1.55 s.
// LoosePlayer comes at 1.35 s, LevelComplete at 1.85 s.
engine::Routine Lift::EscapeCar() {
    co_await WaitSeconds{0.2f};
    if (Player* p = Player::Instance())
        if (!p->emoji.empty() && p->emoji[0]) p->emoji[0]->Play();
    for (auto& smoke : carSmokes)
        if (smoke) smoke->Play();
    // Read before either tween starts, so both targets count from the parked position: with z0 at
    // 5 the car backs to 4.7, then drives to 18.
    const float z0 = transform().localPosition().z;
    tween::MoveTo(gameObject(), {.z = z0 - 0.3f, .time = 0.15f, .delay = 0.2f, .easetype = "linear", .islocal = true});
    tween::MoveTo(gameObject(), {.z = z0 + 13.0f, .time = 1.0f, .delay = 0.35f, .easetype = "linear", .islocal = true});
    co_await WaitSeconds{0.15f};
    PlaySound("CarRun");
    co_await WaitSeconds{1.0f};
    if (GameManager* gm = GameManager::Instance()) gm->LoosePlayer();
    co_await WaitSeconds{0.5f};
    if (UIManager* ui = UIManager::Instance()) ui->LevelComplete();
}
