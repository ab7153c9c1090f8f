// Declares the result screen and the HUD label components with their content fields and the
// operations their tweens and timed calls name.
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui/LevelComplete.h"
#include "ui/LevelCounter.h"
#include "ui/PerformanceCounter.h"
#include "ui/UIManager.h"

void RegisterUiGameTypes() {
    auto& r = engine::Registry::Get();
    // The HUD manager's content fields and the operations its buttons and callers name.
    if (!r.Has("UIManager"))
        r.Type<UIManager>("UIManager")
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
            .Field("moneyGo", &UIManager::moneyGo)
            .Field("damageCounter", &UIManager::damageCounter)
            .Field("levelCounter", &UIManager::levelCounter)
            .Op("OnTapToStart", &UIManager::OnTapToStart)
            .Op("OnGameOver", &UIManager::OnGameOver)
            .Op("LevelComplete", &UIManager::LevelComplete)
            .Op("OnAnimateRadialMoney", &UIManager::OnAnimateRadialMoney);
    r.Type<LevelComplete>("LevelComplete")
        .Field("bg", &LevelComplete::bg)
        .Field("_Slider", &LevelComplete::_Slider)
        .Field("stars", &LevelComplete::stars)
        .Field("totalDamage", &LevelComplete::totalDamage)
        .Field("totalDamageText", &LevelComplete::totalDamageText)
        .Field("continueButton", &LevelComplete::continueButton)
        .Op("OnLevelComplete", &LevelComplete::OnLevelComplete)
        .Op("PlayFillSound", &LevelComplete::PlayFillSound)
        .Op("UpdateDamageText", &LevelComplete::UpdateDamageText)
        .Op("UpdateSlider", &LevelComplete::UpdateSlider);
    r.Type<LevelCounter>("LevelCounter").Field("levelText", &LevelCounter::levelText);
    r.Type<PerformanceCounter>("PerformanceCounter").Field("frameRateText", &PerformanceCounter::frameRateText);
}
