// UIManager: the HUD of a level. Swaps the main page for the in-game HUD at the tap, shows the
// game-over and level-complete panels once each, shows the level number, and plays the money
// burst that counts damage events and the money earned.
#pragma once

#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {
class Text;
}

class UIManager : public engine::Component {
public:
    static UIManager* Instance();

    engine::Ref<engine::GameObject> mainPagePanel;
    engine::Ref<engine::GameObject> tapToStartButton;
    engine::Ref<engine::GameObject> inGamePanel;
    engine::Ref<engine::GameObject> coinBG;
    engine::Ref<engine::GameObject> gameoverPanel;
    engine::Ref<engine::GameObject> levelCompletePanel;
    engine::Ref<engine::GameObject> moneyBurst;
    engine::Ref<engine::GameObject> money;
    engine::Ref<engine::Text> moneyText;
    int moneyCounter = 0;
    std::vector<engine::Ref<engine::Transform>> moneyGo;
    int damageCounter = 0;
    engine::Ref<engine::Text> levelCounter;

    void Start() override;
    void OnTapToStart();
    void OnGameOver();
    void LevelComplete();
    void OnAnimateRadialMoney();
    bool isPlayingBurstNow() const { return isPlayingBurst; }

private:
    void SetMoneyValue();
    static void SetLabel(engine::Text* label, const std::string& text);
    bool isPlayingBurst = false;
    static inline engine::Ref<UIManager> instance;
};
