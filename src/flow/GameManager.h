// GameManager: owns one attempt at one level, from the scene load to its end. It shows the saved
// level root, holds the flags everyone consults, keeps the level's guards and items, raises the
// alarm (the guards chase) and calls it off (they give up), saves progress on a win and reports
// level start and finish to the analytics services.
#pragma once

#include <vector>

#include "flow/LevelManager.h"
#include "platform/core/resources.h"
#include "platform/core/game_object.h"

class Guard;
class DamageItems;
class Lift;

class GameManager : public engine::Component {
public:
    // Scene lookup: the first active GameManager, cached until it is destroyed.
    static GameManager* Instance();

    engine::Ref<engine::Transform> levels;
    bool isLevelComplete = false;
    bool isGameOver = false;
    bool isGameStart = false;
    bool isPlayerCatch = false;
    int levelCounter = 1;
    int levelManager = 0;
    engine::Ref<LevelManager> _LevelManager;
    engine::Ref<engine::Transform> allDestinationPoints;
    std::vector<engine::Ref<Guard>> _Guards;
    std::vector<engine::Ref<DamageItems>> _DamageItems;
    bool isTutorial = false;
    std::shared_ptr<engine::Material> planeColor;
    std::shared_ptr<engine::Material> thinWallColor;
    std::shared_ptr<engine::Material> thickWallColor;
    engine::Ref<Lift> _Lift;

    void Awake() override;
    void Start() override;
    void OnApplicationQuit() override;

    void OnTapToStart();
    void OnRestartGame();
    void OnLevelCompleted();
    void OnLevelFail();
    void ChasePlayer();
    engine::Routine Chase();
    void LoosePlayer();
    void AngryGuard();

    // Level numbers stop counting here: a million won levels is years of play, so a larger stored
    // number was not written by this game.
    static constexpr int kMaxLevelNumber = 1'000'000;

private:
    // Reads "LevelManager" and "LevelCounter" into levelManager and levelCounter for `count`
    // level roots, putting anything out of range or of the wrong type right (one log line each).
    void LoadProgress(int count);
    void LevelStartEvent(int LevelNo);
    void LevelFinish(int LevelNo, bool win);
    static inline engine::Ref<GameManager> instance;
};
