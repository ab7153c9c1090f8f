// Declares the characters' component types, their content fields and named operations.
#include "characters/Character.h"
#include "characters/CharacterTypes.h"
#include "characters/Destination.h"
#include "characters/Guard.h"
#include "characters/People.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"

void DeclareCharacterEnums() {
    engine::DeclareEnum<AIType>("AIType", {{"Guard", 0}, {"People", 1}});
    engine::DeclareEnum<AnimStat>("AnimStat", {{"Idle", 0}, {"Walking", 5}, {"Running", 10}});
    engine::DeclareEnum<PlayerEmoji>("PlayerEmoji", {{"LaughCry", 0}, {"Cry", 1}});
    engine::DeclareEnum<GuardEmoji>("GuardEmoji", {{"Angry", 0}, {"Exclam", 1}});
    engine::DeclareEnum<PeopleEmoji>("PeopleEmoji", {{"Mad", 0}, {"Scared", 1}, {"Angry", 2}, {"Angry2", 3}});
}

void RegisterCharactersTypes() {
    DeclareCharacterEnums();
    engine::Registry& r = engine::Registry::Get();

    r.Type<Character>("Character", false)
        .Field("_AIType", &Character::_AIType)
        .Field("_NavMeshAgent", &Character::_NavMeshAgent)
        .Field("_Animator", &Character::_Animator)
        .Field("destinations", &Character::destinations)
        .Field("waitingTime", &Character::waitingTime);

    r.Type<Guard>("Guard")
        .Base<Character>()
        .Field("emoji", &Guard::emoji)
        .Field("playerDistance", &Guard::playerDistance)
        .Field("hitDistance", &Guard::hitDistance)
        .Op("CatchPlayer", &Guard::CatchPlayer)
        .Op("StopAllCoroutinesFun", &Guard::StopAllCoroutinesFun);

    // OnRun is deliberately not callable by name: a routine started by name is hosted by the
    // visitor itself, and OnRun's first step would stop it at once.
    r.Type<People>("People")
        .Base<Character>()
        .Field("emoji", &People::emoji)
        .Field("isDisturbed", &People::isDisturbed);

    r.Type<Destination>("Destination");
}
