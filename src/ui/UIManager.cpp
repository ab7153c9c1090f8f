/*
 * Switches the HUD panels and runs the money burst. Start fills the labels and collects the
 * objects under moneyBurst into moneyGo. OnGameOver and LevelComplete are guarded by flags kept in
 * GameManager, so a repeated call does nothing. OnAnimateRadialMoney sets isPlayingBurst and
 * starts the tweens; 0.9 s later SetMoneyValue adds the earnings and clears the flag, which lets
 * the next burst begin.
 */
#include "ui/UIManager.h"

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/core/strings.h"
#include "platform/core/world.h"
#include "platform/scene/animation_components.h"
#include "platform/ui/text.h"
#include "player/Player.h"

using engine::Ref;
using engine::Vec3;
using QUORIX::Extentions;

UIManager* UIManager::Instance() {
    if (!instance)
        if (engine::World* w = engine::World::Current()) instance = Ref<UIManager>(w->FindObjectOfType<UIManager>());
    return instance.Get();
}

static void CollectActive(engine::Transform& t, std::vector<Ref<engine::Transform>>& out) {
    for (engine::Transform* c : t.children()) {
        // An inactive object is left out with all its children, so moneyBurst must be active when
        // Start runs or nothing is collected.
        if (!c->gameObject().activeInHierarchy()) continue;
        out.emplace_back(c);
        CollectActive(*c, out);
    }
}

void UIManager::Start() {
    int level = GameManager::Instance() ? GameManager::Instance()->levelCounter : 1;
    SetLabel(levelCounter.Get(), engine::TextsOf(world()).Format("hud.level", {{"n", std::to_string(level)}}));
    if (tapToStartButton)
        engine::tween::ScaleTo(*tapToStartButton, {.position = Vec3{0.8f, 0.8f, 0.8f},
                                                   .time = 0.75f,
                                                   .easetype = "linear",
                                                   .looptype = engine::LoopType::PingPong});
    SetLabel(moneyText.Get(), std::to_string(moneyCounter));
    moneyGo.clear();
    if (moneyBurst) CollectActive(moneyBurst->transform(), moneyGo);
    Extentions::Show(coinBG.Get());
}

void UIManager::OnTapToStart() {
    Extentions::Hide(mainPagePanel.Get());
    Extentions::Show(inGamePanel.Get());
    Extentions::Show(coinBG.Get());
}

void UIManager::OnGameOver() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isGameOver) return;
    // Set before the calls below, so a second report of the loss stops at the check above.
    gm->isGameOver = true;
    if (AudioManager* a = AudioManager::Instance()) a->Play("GameOver");
    Extentions::Hide(coinBG.Get());
    Extentions::Show(gameoverPanel.Get());
    if (gameoverPanel)
        engine::tween::ScaleTo(*gameoverPanel, {.position = Vec3{1, 1, 1}, .time = 0.2f, .easetype = "linear"});
    if (Player* p = Player::Instance()) {
        if (p->_Rig) p->_Rig->weight = 0;
        if (p->carSpray) p->carSpray->gameObject().SetActive(false);
    }
    // The entry is picked by its position, so reordering the sounds list changes which one stops
    // here; the size check keeps the index in range.
    if (AudioManager* a = AudioManager::Instance(); a && a->sounds.size() > 12 && a->sounds[12].source)
        a->sounds[12].source->Stop();
    gm->OnLevelFail();
}

void UIManager::LevelComplete() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isLevelComplete) return;
    gm->isLevelComplete = true;
    Extentions::Show(levelCompletePanel.Get());
    Extentions::Hide(coinBG.Get());
}

void UIManager::OnAnimateRadialMoney() {
    // A call during a running burst is dropped whole: it adds neither to the damage count nor to
    // the money.
    if (isPlayingBurst) return;
    isPlayingBurst = true;
    damageCounter += 1;
    // The last burst left the pieces at the target, so they go back to the centre first.
    for (auto& c : moneyGo)
        if (c) c->SetLocalPosition({0, 0, 0});
    Extentions::Show(moneyBurst.Get());
    // A world position, as the final move below is not marked islocal like the two before it.
    Vec3 target = money ? money->transform().position() : Vec3{};
    engine::Random& rng = engine::SharedRandom();
    for (auto& cr : moneyGo) {
        engine::Transform* c = cr.Get();
        if (!c) continue;
        engine::Vec2 r = rng.InsideUnitCircle();
        engine::GameObject& go = c->gameObject();
        // For a random point (0.5, -0.2) the piece reaches (50, -20) at 0.3 s and (75, -30) at 0.6
        // s, then flies to the target.
        engine::tween::MoveTo(go,
                              {.x = r.x * 100, .y = r.y * 100, .time = 0.3f, .easetype = "linear", .islocal = true});
        engine::tween::MoveTo(
            go, {.x = r.x * 150, .y = r.y * 150, .time = 0.3f, .delay = 0.3f, .easetype = "linear", .islocal = true});
        engine::tween::ScaleTo(go, {.position = Vec3{2, 2, 2}, .time = 0.2f, .easetype = "linear"});
        engine::tween::ScaleTo(go, {.position = Vec3{1, 1, 1}, .time = 0.2f, .delay = 0.2f, .easetype = "linear"});
        engine::tween::MoveTo(go, {.position = target, .time = 0.3f, .delay = 0.6f, .easetype = "easeInBack"});
    }
    if (money) engine::tween::PunchScale(*money, {.amount = Vec3{1.5f, 1.5f, 0}, .time = 0.2f, .delay = 0.9f});
    Ref<engine::GameObject> burst = moneyBurst;
    // The last flight ends at 0.6 + 0.3 = 0.9 s, so the hiding, the count and the punch above
    // share that time and must change with it.
    world().CallLater(
        0.9f, [burst] { Extentions::Hide(burst.Get()); }, this);
    world().CallLater(
        0.9f, [this] { SetMoneyValue(); }, this);
}

void UIManager::SetMoneyValue() {
    // Stays 0 without a GameManager or LevelManager, yet the flag is still cleared below.
    int add = 0;
    GameManager* gm = GameManager::Instance();
    LevelManager* lm = gm ? gm->_LevelManager.Get() : nullptr;
    if (lm) {
        switch (lm->_LevelType) {
            case LevelType::Painting: add = lm->isCloths ? 15 : 5; break;
            case LevelType::CarShowroom: add = 10; break;
            case LevelType::Museum: add = 15; break;
            default: add = 0; break;
        }
    }
    moneyCounter += add;
    SetLabel(moneyText.Get(), std::to_string(moneyCounter) + "K");
    isPlayingBurst = false;
}

void UIManager::SetLabel(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}
