/*
 * Holds the setup and the damage reaction that the exhibits share. Start puts the item in the
 * GameManager's list and sets its arrow moving. OnDamagerItem then decides from the GameManager's
 * tutorial flag and the player's mode whether to start the exit reveal, raise the alarm or do
 * neither, and plays the reactions in all three cases. Missing scene objects are reported and
 * stepped over, so the remaining reactions still run.
 */
#include "props/DamageItems.h"

#include "audio/AudioManager.h"
#include "exit/Lift.h"
#include "exit/MainCamera.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "player/Player.h"

using engine::log::WarningOnce;

namespace {
// Passed unchanged to the haptics service.
constexpr int kMediumImpact = 5;
// The row of the sound table that falls silent when the alarm goes off.
constexpr size_t kAlarmSilencedRow = 6;
}  // namespace

// The destructor is pure virtual, which makes the class abstract, but it still needs this body
// because the destructors of derived classes call it.
DamageItems::~DamageItems() = default;

void DamageItems::Start() {
    // Add returns the extended list, so its result has to be stored back for the registration to
    // count.
    if (GameManager* gm = GameManager::Instance())
        gm->_DamageItems = QUORIX::Extentions::Add(gm->_DamageItems, engine::Ref<DamageItems>(this));
    else
        WarningOnce("item-nogm:" + gameObject().Path(),
                    "Damage item " + gameObject().Path() + " found no GameManager to register with");

    if (arrow)
        engine::tween::MoveTo(
            *arrow,
            {.y = 10.0f, .time = 0.75f, .easetype = "linear", .looptype = engine::LoopType::PingPong, .islocal = true});
    else engine::log::Info("Damage item " + gameObject().Path() + " has no arrow; it is shown without one");
}

// The alarm decision comes before the reactions because it reads _AnimStat as it was when the
// damage happened.
void DamageItems::OnDamagerItem() {
    GameManager* gm = GameManager::Instance();
    Player* player = Player::Instance();
    if (!gm)
        WarningOnce("item-nogm-damage:" + gameObject().Path(),
                    "Damage item " + gameObject().Path() + " was damaged with no GameManager in the scene: no alarm");

    // At most one branch runs. In the tutorial the alarm code below is skipped even on the first
    // damage; once _AnimStat has left 0, a further damage outside the tutorial takes neither
    // branch.
    if (gm && gm->isTutorial) {
        // The tutorial shows the exit opening first; the reveal raises the alarm at its end.
        if (MainCamera* cam = MainCamera::Instance()) StartCoroutine(cam->ShowLift());
        else
            WarningOnce("item-nocam:" + gameObject().Path(),
                        "Damage item " + gameObject().Path() + " found no MainCamera for the exit reveal");
    } else if (gm && player && player->_AnimStat == 0) {
        // The first damage of the level: the chase has not begun yet.
        if (Lift* lift = gm->_Lift.Get()) lift->OpenDoor();
        else
            WarningOnce("item-nolift:" + gameObject().Path(),
                        "Damage item " + gameObject().Path() + " raised the alarm in a level without an exit");
        gm->ChasePlayer();
        if (AudioManager* audio = AudioManager::Instance()) {
            // The size test guards the index: row 6 exists only when the table has at least seven
            // rows.
            if (audio->sounds.size() > kAlarmSilencedRow && audio->sounds[kAlarmSilencedRow].source)
                audio->sounds[kAlarmSilencedRow].source->Stop();
            audio->Play("Catching");
        }
    }

    if (player) {
        if (!player->emoji.empty() && player->emoji[0]) player->emoji[0]->Play();
        // The laugh is the player's routine but is started on this item.
        StartCoroutine(player->Laugh());
    } else {
        WarningOnce("item-noplayer:" + gameObject().Path(),
                    "Damage item " + gameObject().Path() + " was damaged with no Player in the scene");
    }
    engine::haptics::Pulse(kMediumImpact);
    // The markers go whichever branch ran, and also when no player was found.
    QUORIX::Extentions::Hide(arrow.Get());
    QUORIX::Extentions::Hide(damgePos.Get());
}
