#include "flow/GameManager.h"

#include <string>

#include "audio/AudioManager.h"
#include "characters/Guard.h"
#include "exit/Lift.h"
#include "flow/FacebookAnalytics.h"
#include "kit/Helper.h"
#include "platform/analytics/analytics_client.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/navigation_components.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "ui/UIManager.h"

using engine::Ref;
using engine::WaitSeconds;
namespace elog = engine::log;

GameManager* GameManager::Instance() {
    if (!instance)
        if (engine::World* w = engine::World::Current()) instance = Ref<GameManager>(w->FindObjectOfType<GameManager>());
    return instance.Get();
}

void GameManager::Awake() {
    world().time().targetFrameRate = 90;
    int count = levels ? levels->childCount() : 0;
    for (int i = 0; i < count; ++i) levels->GetChild(i)->gameObject().SetActive(false);
    levelManager = engine::prefs::GetInt("LevelManager", 0);
    levelCounter = engine::prefs::GetInt("LevelCounter", 1);
    // The stored index comes from an older build with more levels: show the first level after the
    // tutorial (or the only one) and keep the stored values until the next win.
    int shown = levelManager;
    if (count > 0 && (shown < 0 || shown >= count)) {
        shown = count > 1 ? 1 : 0;
        elog::Warning("Stored level index " + std::to_string(levelManager) + " is not below the " +
                     std::to_string(count) + " levels of this build; showing level root " + std::to_string(shown));
    }
    if (count == 0)
        elog::Warning("GameManager on " + gameObject().Path() + " has no level roots under its levels");
    else
        levels->GetChild(shown)->gameObject().SetActive(true);
    if (levelCounter == 1) isTutorial = true;
    elog::Info("Level root " + std::to_string(shown) + ", level number " + std::to_string(levelCounter) +
              (isTutorial ? ", tutorial" : ""));
}

void GameManager::Start() {
    if (!_LevelManager) {
        elog::WarningOnce("gm-nolevel", "GameManager: the shown level has no LevelManager; colours unchanged");
        return;
    }
    if (planeColor) planeColor->SetColor("_BaseColor", _LevelManager->planeColor);
    if (thinWallColor) thinWallColor->SetColor("_Color", _LevelManager->thinWallColor);
    if (thickWallColor) thickWallColor->SetColor("_BaseColor", _LevelManager->thickWallColor);
}

void GameManager::OnTapToStart() {
    isGameStart = true;
    LevelStartEvent(levelCounter);
    if (UIManager* ui = UIManager::Instance()) ui->OnTapToStart();
}

void GameManager::OnRestartGame() { world().LoadScene(0); }

void GameManager::OnLevelCompleted() {
    levelManager += 1;
    int count = levels ? levels->childCount() : 0;
    if (levelManager == count) levelManager = 1;
    LevelFinish(levelCounter, true);
    levelCounter += 1;
    engine::prefs::SetInt("LevelManager", levelManager);
    engine::prefs::SetInt("LevelCounter", levelCounter);
}

void GameManager::OnLevelFail() { LevelFinish(levelCounter, false); }

void GameManager::ChasePlayer() {
    Player* player = Player::Instance();
    engine::Vec3 target = player ? player->transform().position() : engine::Vec3{};
    for (auto& g : _Guards) {
        Guard* guard = g.Get();
        if (!guard) continue;
        guard->_AnimStat = AnimStat::Idle;
        if (guard->_NavMeshAgent) guard->_NavMeshAgent->SetEnabled(false);
        guard->StopAllCoroutinesFun();
        engine::tween::LookTo(guard->gameObject(), {.looktarget = target, .time = 0.1f, .easetype = "linear"});
        if (!guard->emoji.empty() && guard->emoji[0]) guard->emoji[0]->Play();
    }
    StartCoroutine(Chase());
}

engine::Routine GameManager::Chase() {
    if (Player* p = Player::Instance()) {
        p->stopMove = false;
        p->_AnimStat = 1;
        p->speed = p->runSpeed;
    }
    co_await WaitSeconds{0.12f};
    if (!_Guards.empty())
        if (AudioManager* a = AudioManager::Instance()) a->Play("Angry");
    co_await WaitSeconds{0.38f};
    for (auto& g : _Guards) {
        Guard* guard = g.Get();
        if (!guard) continue;
        if (guard->_NavMeshAgent) guard->_NavMeshAgent->SetEnabled(true);
        guard->_AnimStat = AnimStat::Running;
        guard->isChasingPlayer = true;
    }
}

void GameManager::LoosePlayer() {
    for (auto& g : _Guards) {
        Guard* guard = g.Get();
        if (!guard) continue;
        if (!guard->emoji.empty() && guard->emoji[0]) guard->emoji[0]->Play();
        guard->isChasingPlayer = false;
        guard->_AnimStat = AnimStat::Idle;
        if (guard->_NavMeshAgent) {
            guard->_NavMeshAgent->speed = 0;
            guard->_NavMeshAgent->SetEnabled(false);
        }
        if (guard->_Animator) guard->_Animator->SetTrigger("Loss");
    }
}

void GameManager::AngryGuard() {
    if (_Guards.empty()) return;
    int i = QUORIX::Helper::RandomInt(0, static_cast<int>(_Guards.size()));
    if (Guard* g = _Guards[static_cast<size_t>(i)].Get())
        if (!g->emoji.empty() && g->emoji[0]) g->emoji[0]->Play();
}

void GameManager::LevelStartEvent(int LevelNo) {
    elog::Info("Level Start---------->" + std::to_string(LevelNo));
    if (FacebookAnalytics* fb = FacebookAnalytics::instance.Get()) fb->LogLevelStartedEvent(LevelNo);
    engine::AnalyticsParams p;
    p["level"] = static_cast<std::int64_t>(LevelNo);
    engine::AnalyticsClient::SharedInstance().ReportEvent("level_start", p);
}

void GameManager::LevelFinish(int LevelNo, bool win) {
    elog::Info("Level Finish Event---------->" + std::to_string(LevelNo) + "-" + (win ? "True" : "False"));
    if (FacebookAnalytics* fb = FacebookAnalytics::instance.Get()) {
        if (win) fb->LogLevelCompleteEvent(LevelNo);
        else fb->LogLevelFailedEvent(LevelNo);
    }
    engine::AnalyticsParams p;
    p["level"] = static_cast<std::int64_t>(LevelNo);
    p["result"] = std::string(win ? "win" : "loss");
    engine::AnalyticsClient::SharedInstance().ReportEvent("level_finish", p);
}

void GameManager::OnApplicationQuit() {
    elog::Info("Application ends, Sending Event buffer");
    engine::AnalyticsClient::SharedInstance().SendBufferNow();
}
