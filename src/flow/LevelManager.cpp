/*
 * Stores the waking level in the GameManager, whose Start reads its colours.
 */
#include "flow/LevelManager.h"

#include "flow/GameManager.h"

void LevelManager::Awake() {
    if (GameManager* gm = GameManager::Instance()) gm->_LevelManager = engine::Ref<LevelManager>(this);
}
