/*
 * Takes a guard from patrol to the beating that ends the level. Without an alarm, Update turns an
 * arrival into the next patrol leg; under one it clears the patrol's routines once, then chases
 * frame by frame until the catch. The catch freezes both sides, sets GameManager's isPlayerCatch
 * and starts two routines on this component: one repeats the punches, the other ends them and
 * reports game over. The flags isStopCoroutine and isChased keep those steps from repeating.
 */
#include "characters/Guard.h"

#include "audio/AudioManager.h"
#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/feedback_components.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "ui/UIManager.h"

namespace {
constexpr int kHapticFailure = 3;

void PlaySound(const char* name) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name);
}
}  // namespace

// The agent and animator are fetched before Character::Start, whose routine uses both. The
// waypoint count is read once, here, so the waypoints have to be in the list by now; Destination
// adds them in Awake.
void Guard::Start() {
    _AIType = AIType::Guard;
    _NavMeshAgent = gameObject().GetComponent<engine::NavMeshAgent>();
    _Animator = gameObject().GetComponent<engine::Animator>();
    if (!_NavMeshAgent)
        engine::log::WarningOnce("guard-no-agent:" + gameObject().Path(),
                                 gameObject().Path() + ": guard has no NavMeshAgent; it can neither patrol nor chase");
    // With fewer than two waypoints a guard stands at its post.
    if (destinations.size() >= 2) Character::Start();
    else if (destinations.empty())
        engine::log::WarningOnce("guard-no-waypoints:" + gameObject().Path(),
                                 gameObject().Path() + ": guard has no waypoints; it stands at its post");

    if (GameManager* gm = GameManager::Instance())
        gm->_Guards = QUORIX::Extentions::Add(gm->_Guards, engine::Ref<Guard>(this));
    else
        engine::log::WarningOnce("guard-no-manager:" + gameObject().Path(),
                                 gameObject().Path() + ": no GameManager to register the guard with");
}

void Guard::Update() {
    if (!isChasingPlayer) {
        const GameManager* gm = GameManager::Instance();
        const engine::NavMeshAgent* agent = _NavMeshAgent.Get();
        // Once a catch is flagged, an arrival starts no further leg, so the other guards stop at
        // the waypoint they reach.
        if (agent && agent->enabled() && !(gm && gm->isPlayerCatch) && HasArrived()) Patrolling();
        return;
    }
    if (isChased) return;
    // Has to run before Chasing. A patrol pause still waiting would otherwise send the guard to a
    // waypoint in mid-chase, and a catch on this same frame starts the punch routines, which a
    // later stop would end.
    if (!isStopCoroutine) {
        isStopCoroutine = true;
        StopAllCoroutinesFun();
    }
    Chasing();
}

void Guard::Patrolling() {
    NoteArrival();
    // Cleared before the new routine starts: left true, HasArrived would pass again on the next
    // frame, and SetDestination would give up after its pause.
    isDestinationSet = false;
    _AnimStat = AnimStat::Idle;
    StartCoroutine(SetDestination(false));
}

void Guard::Chasing() {
    Player* player = Player::Instance();
    if (!player) {
        engine::log::WarningOnce("guard-no-player:" + gameObject().Path(),
                                 gameObject().Path() + ": chasing, but there is no Player");
        return;
    }
    const engine::Vec3 target = player->transform().position();
    playerDistance = engine::Distance(transform().position(), target);
    // The test is strict: with hitDistance 1.5, a distance of 1.4 catches and 1.5 does not. At its
    // default of 0 it cannot pass, and the guard follows without catching.
    if (!isChased && playerDistance < hitDistance) {
        isChased = true;
        CatchPlayer();
        return;
    }
    const GameManager* gm = GameManager::Instance();
    const Lift* lift = gm ? gm->_Lift.Get() : nullptr;
    if (lift && lift->isPlayerEnter) {
        // Once only: from then on the guard waits at the exit instead of following the player.
        if (!isPlayerEscape) {
            isPlayerEscape = true;
            if (const engine::GameObject* spot = lift->exitSpot.Get()) SendAgentTo(spot->transform().position());
            else
                engine::log::WarningOnce("guard-no-exit-spot:" + lift->gameObject().Path(),
                                         lift->gameObject().Path() + ": exit has no exitSpot for the guards");
        }
        return;
    }
    SendAgentTo(target);
}

void Guard::CatchPlayer() {
    // Has to come before the punch routines are started below: they run on this same component and
    // would be stopped with the rest.
    StopAllCoroutines();
    if (engine::NavMeshAgent* agent = _NavMeshAgent.Get()) agent->SetEnabled(false);
    _AnimStat = AnimStat::Running;

    if (Player* player = Player::Instance()) {
        // Kinematic, so physics forces no longer move the player during the beating.
        if (engine::Rigidbody* body = player->rb.Get()) body->SetKinematic(true);
        if (engine::Rig* rig = player->_Rig.Get()) rig->weight = 0;
        QUORIX::Extentions::Hide(player->carSpray.Get());
        engine::Transform& pt = player->transform();
        if (engine::ParticleSystem* poof = player->poofEffect.Get()) {
            poof->transform().SetPosition(pt.position() + pt.forward() * 0.18f + engine::Vec3::Up() * 1.5f);
            poof->Play();
        }
        const size_t cry = static_cast<size_t>(PlayerEmoji::Cry);
        if (cry < player->emoji.size() && player->emoji[cry]) player->emoji[cry]->Play();
        if (engine::Animator* a = player->_Animator.Get()) a->SetBool("Catched", true);
    }
    if (GameManager* gm = GameManager::Instance()) gm->isPlayerCatch = true;
    if (_Animator) _Animator->SetBool("Attack", true);

    StartCoroutine(StartPunchesAudio());
    StartCoroutine(StopPunchesAudio());
    engine::haptics::Pulse(kHapticFailure);
    PlaySound("Angry");
    // The catch reads at once: a flash and a moment of slow motion (where the camera has them).
    if (engine::Camera* camera = engine::Camera::Main(world())) {
        if (auto* flash = camera->gameObject().GetComponent<engine::ScreenFlash>()) flash->Flash();
        if (auto* slow = camera->gameObject().GetComponent<engine::SlowMotion>()) slow->Play();
    }
}

// Each call is one punch that starts the next, so punches fall at about 0, 0.4, 0.8, 1.2 and 1.6 s
// after the catch. The chain has no end of its own; StopPunchesAudio cuts it.
engine::Routine Guard::StartPunchesAudio() {
    PlaySound("Punches");
    // Every punch lands: the player's drawing squashes.
    if (Player* player = Player::Instance())
        if (engine::Squash* squash = player->gameObject().GetComponent<engine::Squash>()) squash->Play();
    co_await engine::WaitSeconds{0.4f};
    // The next punch is a routine of its own, started after the wait (no recursion on the stack),
    // so it lines up behind StopPunchesAudio, which ends the beating at 2 s sharp.
    auto nextPunch = [this] { return StartPunchesAudio(); };
    StartCoroutine(nextPunch());
}

engine::Routine Guard::StopPunchesAudio() {
    co_await engine::WaitSeconds{2.0f};
    StopAllCoroutines();  // ends the punch loop (this routine runs on to its end)
    if (UIManager* ui = UIManager::Instance()) ui->OnGameOver();
}

void Guard::StopAllCoroutinesFun() {
    engine::tween::Stop(gameObject());
    StopAllCoroutines();
}
