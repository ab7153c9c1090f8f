/*
 * Registers UIManager's fields and operations under the names content uses. The strings must stay
 * stable, while the members behind them may be renamed. moneyGo is left out because Start fills it
 * from the children of moneyBurst, and SetMoneyValue because the burst itself calls it at its end.
 */
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"
#include "ui/UIManager.h"

void RegisterUiManagerTypes() {
    engine::Registry::Get()
        .Type<UIManager>("UIManager")
        .Field("mainPagePanel", &UIManager::mainPagePanel)
        .Field("tapToStartButton", &UIManager::tapToStartButton)
        .Field("inGamePanel", &UIManager::inGamePanel)
        .Field("coinBG", &UIManager::coinBG)
        .Field("gameoverPanel", &UIManager::gameoverPanel)
        .Field("levelCompletePanel", &UIManager::levelCompletePanel)
        .Field("moneyBurst", &UIManager::moneyBurst)
        .Field("money", &UIManager::money)
        .Field("moneyText", &UIManager::moneyText)
        .Field("moneyCounter", &UIManager::moneyCounter)
        .Field("damageCounter", &UIManager::damageCounter)
        .Field("levelCounter", &UIManager::levelCounter)
        .Op("OnTapToStart", &UIManager::OnTapToStart)
        .Op("OnGameOver", &UIManager::OnGameOver)
        .Op("LevelComplete", &UIManager::LevelComplete)
        .Op("OnAnimateRadialMoney", &UIManager::OnAnimateRadialMoney);
}
