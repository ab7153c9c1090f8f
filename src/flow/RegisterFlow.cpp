/*
 * Makes the level settings, the game manager and the analytics component known to the registry by
 * name. Content fills the listed fields, and callbacks reach the listed operations through their
 * strings.
 */
#include "flow/FacebookAnalytics.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"

void RegisterFlowTypes() {
    // Declared ahead of LevelManager, whose _LevelType field uses it. The names and numbers must
    // stay in step with the enum class.
    engine::DeclareEnum<LevelType>("LevelType", {{"Painting", 0}, {"CarShowroom", 1}, {"Museum", 2}});
    auto& r = engine::Registry::Get();
    r.Type<LevelManager>("LevelManager")
        .Field("_LevelType", &LevelManager::_LevelType)
        .Field("planeColor", &LevelManager::planeColor)
        .Field("thinWallColor", &LevelManager::thinWallColor)
        .Field("thickWallColor", &LevelManager::thickWallColor)
        .Field("isCloths", &LevelManager::isCloths);
    // The progress counters and game flags are not listed as fields: they start from their
    // defaults and are set at run time.
    r.Type<GameManager>("GameManager")
        .Field("levels", &GameManager::levels)
        .Field("allDestinationPoints", &GameManager::allDestinationPoints)
        .Field("planeColor", &GameManager::planeColor)
        .Field("thinWallColor", &GameManager::thinWallColor)
        .Field("thickWallColor", &GameManager::thickWallColor)
        .Op("OnTapToStart", &GameManager::OnTapToStart)
        .Op("OnRestartGame", &GameManager::OnRestartGame)
        .Op("OnLevelCompleted", &GameManager::OnLevelCompleted)
        .Op("OnLevelFail", &GameManager::OnLevelFail)
        .Op("ChasePlayer", &GameManager::ChasePlayer)
        .Op("LoosePlayer", &GameManager::LoosePlayer)
        .Op("AngryGuard", &GameManager::AngryGuard);
    // Has no fields or operations to list.
    r.Type<FacebookAnalytics>("FacebookAnalytics");
}
