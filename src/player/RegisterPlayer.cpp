// Declares the Player component, its content fields and the operations content calls by name
// (the ruin animation's "RuinPainting", and the hooks for content that wants them).
#include "characters/Guard.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "player/Player.h"

// The strings are the names content uses and stand apart from the C++ member names, so changing a
// string breaks content while renaming a member does not. State that play sets, such as _AnimStat,
// speed, stopMove and isRuiningCar, has no entry here. ToggleKinematic and ToogleFootSteps are
// private and can be bound only because Player declares this function a friend.
void RegisterPlayerTypes() {
    // The cast on _dontDestroyOnLoad is needed because Player inherits that member, so its plain
    // address has a base class's member-pointer type.
    engine::Registry::Get()
        .Type<Player>("Player")
        .Field("_dontDestroyOnLoad", static_cast<bool Player::*>(&Player::_dontDestroyOnLoad))
        .Field("_Animator", &Player::_Animator)
        .Field("rb", &Player::rb)
        .Field("walkSpeed", &Player::walkSpeed)
        .Field("runSpeed", &Player::runSpeed)
        .Field("_Rig", &Player::_Rig)
        .Field("_RigTarget", &Player::_RigTarget)
        .Field("footSteps", &Player::footSteps)
        .Field("throwEffect", &Player::throwEffect)
        .Field("overlapRadius", &Player::overlapRadius)
        .Field("poofEffect", &Player::poofEffect)
        .Field("carSpray", &Player::carSpray)
        .Field("stone", &Player::stone)
        .Field("stonePos", &Player::stonePos)
        .Field("emoji", &Player::emoji)
        .Field("spray", &Player::spray)
        .Field("_LayerMask", &Player::_LayerMask)
        .Field("brush", &Player::brush)
        .Op("OnRuinPainting", &Player::OnRuinPainting)
        .Op("RuinPainting", &Player::RuinPainting)
        .Op("Laugh", &Player::Laugh)
        .Op("ToggleKinematic", &Player::ToggleKinematic)
        .Op("ToogleFootSteps", &Player::ToogleFootSteps)
        .Op("LookAtGuard", std::function<void(Player&, const engine::Value&)>([](Player& p, const engine::Value& v) {
                // The argument may hold the Guard component itself or the scene object that
                // carries it. The component is tried first; with neither, g is still null when
                // LookAtGuard is called.
                engine::Object* o = v.obj.Get();
                Guard* g = dynamic_cast<Guard*>(o);
                if (!g)
                    if (auto* go = dynamic_cast<engine::GameObject*>(o)) g = go->GetComponent<Guard>();
                p.LookAtGuard(g);
            }));
}
