/*
 * Carries a level from scene load to result. Awake loads the progress and shows one level root,
 * and Start colours the shared materials from that level's LevelManager. A tap reports the start;
 * a win or a loss reports the end, and only the win moves the stored progress on. In between,
 * ChasePlayer and Chase set the guards running and LoosePlayer stops them, working through
 * _Guards, whose entries may be empty. Two counters run side by side: levelManager picks the root
 * and wraps around, while levelCounter is the level number and keeps rising.
 */
#include "flow/GameManager.h"

#include <limits>
#include <optional>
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
        if (engine::World* w = engine::World::Current())
            instance = Ref<GameManager>(w->FindObjectOfType<GameManager>());
    return instance.Get();
}

void GameManager::Awake() {
    world().time().targetFrameRate = 90;
    int count = levels ? levels->childCount() : 0;
    // Hides every root first, so just the chosen one shows, whichever roots the scene had active.
    for (int i = 0; i < count; ++i) levels->GetChild(i)->gameObject().SetActive(false);
    // Must run before the root is shown: with at least one root it leaves levelManager between 0
    // and count - 1, which GetChild below relies on.
    LoadProgress(count);
    if (count == 0) elog::Warning("GameManager on " + gameObject().Path() + " has no level roots under its levels");
    else levels->GetChild(levelManager)->gameObject().SetActive(true);
    // The level number decides this, not the root index, so it has to follow LoadProgress.
    if (levelCounter == 1) isTutorial = true;
    elog::Info("Level root " + std::to_string(levelManager) + ", level number " + std::to_string(levelCounter) +
               (isTutorial ? ", tutorial" : ""));
}

void GameManager::LoadProgress(int count) {
    // The number first: where the stored index cannot be used, a player still on level 1 is in
    // the tutorial.
    std::string numberFound = engine::prefs::Describe("LevelCounter");
    // Nothing stored means a new player and gives 1. A stored value that is not an int leaves
    // number empty, and its text stays in numberFound for the log.
    std::optional<int> number = numberFound.empty() ? 1 : engine::prefs::TryGetInt("LevelCounter");
    if (number && *number > kMaxLevelNumber) {
        elog::Warning("Stored \"LevelCounter\" holds " + numberFound + ", beyond the last level number (" +
                      std::to_string(kMaxLevelNumber) + "); using " + std::to_string(kMaxLevelNumber));
        number = kMaxLevelNumber;
    }
    // An unusable number is repaired only after the index is settled, because the repair is worked
    // out from the index.
    bool numberUsable = number && *number >= 1;

    std::string indexFound = engine::prefs::Describe("LevelManager");
    std::optional<int> index = indexFound.empty() ? 0 : engine::prefs::TryGetInt("LevelManager");
    // With 10 roots a stored 9 is accepted and a stored 10 is not. With no roots, any index from 0
    // up is kept as it is, since there is nothing to check it against.
    if (index && *index >= 0 && (*index < count || count == 0)) {
        levelManager = *index;
    } else {
        // An index from a build with more levels, or not an index at all: the player is past the
        // tutorial, so root 1 is shown and the progress goes on from it (the next win stores 2).
        levelManager = count > 1 && !(numberUsable && *number == 1) ? 1 : 0;
        if (index)
            elog::Warning("Stored level index (\"LevelManager\") " + std::to_string(*index) + " is not one of the " +
                          std::to_string(count) + " level roots of this build; showing level root " +
                          std::to_string(levelManager) + " and continuing from it");
        else
            elog::Warning("Stored \"LevelManager\" holds " + indexFound + ", not a level index; showing level root " +
                          std::to_string(levelManager) + " and continuing from it");
    }

    // For example, a stored number of 0 with index 3 becomes 4, as root 0 is level 1. With index 0
    // it becomes 1, and Awake then turns the tutorial on.
    if (!numberUsable) {
        // The number a campaign has when it first reaches the shown root; never the tutorial's 1
        // past root 0.
        int repaired = levelManager > 0 ? levelManager + 1 : 1;
        elog::Warning("Stored \"LevelCounter\" holds " + numberFound + ", not a level number; using " +
                      std::to_string(repaired) + ", the number of level root " + std::to_string(levelManager));
        number = repaired;
    }
    // number holds a value here on every path: either it was usable or it has just been repaired.
    levelCounter = *number;
}

// Needs _LevelManager, which the level's own Awake fills in. Each material is optional and is
// skipped when null.
void GameManager::Start() {
    if (!_LevelManager) {
        elog::WarningOnce("gm-nolevel", "GameManager: the shown level has no LevelManager; colours unchanged");
        return;
    }
    if (planeColor) planeColor->SetColor("_BaseColor", _LevelManager->planeColor);
    // The thin wall material takes its colour through "_Color", the other two through
    // "_BaseColor"; each name has to match a property of the material's shader.
    if (thinWallColor) thinWallColor->SetColor("_Color", _LevelManager->thinWallColor);
    if (thickWallColor) thickWallColor->SetColor("_BaseColor", _LevelManager->thickWallColor);
}

void GameManager::OnTapToStart() {
    isGameStart = true;
    LevelStartEvent(levelCounter);
    if (UIManager* ui = UIManager::Instance()) ui->OnTapToStart();
}

// The reload builds a new GameManager, whose Awake reads the stored progress: the next root after
// a win, the same one after a loss, which stores nothing.
void GameManager::OnRestartGame() { world().LoadScene(0); }

// With 5 roots the index runs 0, 1, 2, 3, 4 and then 1 again. A win on root 4 as level 5 stores
// index 1 and number 6.
void GameManager::OnLevelCompleted() {
    int count = levels ? levels->childCount() : 0;
    // The next root; after the last one root 1, as root 0 (the tutorial) is not shown again once
    // won. With a single root there is only root 0; with none, nothing is shown and the index
    // just counts on.
    if (count == 1) levelManager = 0;
    else if (count > 1 && (levelManager < 0 || levelManager >= count - 1)) levelManager = 1;
    else if (levelManager < std::numeric_limits<int>::max()) levelManager += 1;
    // Reported before levelCounter moves on, so the event carries the number of the level just
    // won.
    LevelFinish(levelCounter, true);
    if (levelCounter < kMaxLevelNumber) levelCounter += 1;
    // Both in one commit: a kill or a failed write can never leave them out of step.
    engine::prefs::SetInts({{"LevelManager", levelManager}, {"LevelCounter", levelCounter}});
}

void GameManager::OnLevelFail() { LevelFinish(levelCounter, false); }

// Raises the alarm in two steps: here the guards stop and turn to the player, then Chase lets them
// run. Without a player they turn to the world origin.
void GameManager::ChasePlayer() {
    Player* player = Player::Instance();
    engine::Vec3 target = player ? player->transform().position() : engine::Vec3{};
    for (auto& g : _Guards) {
        Guard* guard = g.Get();
        if (!guard) continue;
        guard->_AnimStat = AnimStat::Idle;
        // Switched off so that the agent does not steer the guard while the tween turns it; Chase
        // switches it on again.
        if (guard->_NavMeshAgent) guard->_NavMeshAgent->SetEnabled(false);
        guard->StopAllCoroutinesFun();
        engine::tween::LookTo(guard->gameObject(), {.looktarget = target, .time = 0.1f, .easetype = "linear"});
        if (!guard->emoji.empty() && guard->emoji[0]) guard->emoji[0]->Play();
    }
    StartCoroutine(Chase());
}

// The player is released at running speed before the first wait, the guards 0.12 + 0.38 = 0.5 s
// later, which gives the player a head start. The first wait also outlasts the guards' 0.1 s turn.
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
        // The agent is back on before the guard is marked as chasing, so the chase does not begin
        // with a disabled agent.
        if (guard->_NavMeshAgent) guard->_NavMeshAgent->SetEnabled(true);
        guard->_AnimStat = AnimStat::Running;
        guard->isChasingPlayer = true;
    }
}

// Calls the chase off guard by guard: the flag, the state and the agent that Chase set are reset,
// and the "Loss" trigger is fired. Level flags and stored progress are not touched.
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
    // Without guards there is no index to draw.
    if (_Guards.empty()) return;
    // i is used as an index unchecked, so the upper bound has to be exclusive: with 3 guards, 0 to
    // 2. If the drawn guard is gone, no emoji plays.
    int i = QUORIX::Helper::RandomInt(0, static_cast<int>(_Guards.size()));
    if (Guard* g = _Guards[static_cast<size_t>(i)].Get())
        if (!g->emoji.empty() && g->emoji[0]) g->emoji[0]->Play();
}

void GameManager::LevelStartEvent(int LevelNo) {
    elog::Info("Level Start---------->" + std::to_string(LevelNo));
    // The instance may be empty; the analytics client below gets its event either way.
    if (FacebookAnalytics* fb = FacebookAnalytics::instance.Get()) fb->LogLevelStartedEvent(LevelNo);
    engine::AnalyticsParams p;
    p["level"] = static_cast<std::int64_t>(LevelNo);
    engine::AnalyticsClient::SharedInstance().ReportEvent("level_start", p);
}

// The result is the event's name for the social SDK, but a "result" value on one shared event for
// the analytics client.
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

// Sends what is still buffered while the process is alive to do it.
void GameManager::OnApplicationQuit() {
    elog::Info("Application ends, Sending Event buffer");
    engine::AnalyticsClient::SharedInstance().SendBufferNow();
}
