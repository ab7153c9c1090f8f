/*
 * Tests level progress, losing and retrying, level colours and the guards' alarm through a running
 * world. Each test stores any preferences it needs, loads a generated scene, calls the manager
 * directly and then reads the scene objects and the stored values back. Preferences have to be set
 * before the load, because the level to show is already chosen when it returns. Effects that come
 * later are reached by stepping frames or simulated seconds.
 */
#include <gtest/gtest.h>

#include "characters/Guard.h"
#include "flow/flow_fixture.h"
#include "player/Player.h"

using namespace engine;
using flow_test::Fixture;
using flow_test::LevelsScene;

class GameFlow : public ::testing::Test, public Fixture {};

TEST_F(GameFlow, FirstLaunchShowsRootZeroAsTheTutorial) {
    // The failure message is evaluated only when the load fails, so the first error is indexed
    // only then.
    ASSERT_TRUE(Load(LevelsScene(3))) << w->world->LastLoadErrors()[0];
    EXPECT_EQ(ActiveLevel(), 0);
    EXPECT_EQ(gm()->levelManager, 0);
    EXPECT_EQ(gm()->levelCounter, 1);
    EXPECT_TRUE(gm()->isTutorial);
    EXPECT_EQ(gm()->_LevelManager.Get(), (*w)->Find("Levels")->transform().GetChild(0)->gameObject().GetComponent<LevelManager>())
        << "the shown level hands itself over at creation";
    EXPECT_EQ((*w)->time().targetFrameRate, 90);
}

struct Progress {
    int levels, storedIndex, storedCounter;
    // Differs from storedIndex when the scene has no such root.
    int shown;
    bool tutorial;
    // Counted from the stored values, not from the shown root: stored 7 with 3 levels shows root
    // 1, yet a win stores 8.
    int indexAfterWin, counterAfterWin;
};

class ProgressCases : public GameFlow, public ::testing::WithParamInterface<Progress> {};

TEST_P(ProgressCases, ShowTheStoredLevelAndAdvanceOnAWin) {
    const Progress& c = GetParam();
    prefs::SetInt("LevelManager", c.storedIndex);
    prefs::SetInt("LevelCounter", c.storedCounter);
    // Must exist before the load to catch a warning logged while the level is chosen.
    LogCapture cap;
    ASSERT_TRUE(Load(LevelsScene(c.levels)));
    EXPECT_EQ(ActiveLevel(), c.shown) << "exactly the chosen root is active";
    EXPECT_EQ(gm()->isTutorial, c.tutorial);
    gm()->OnLevelCompleted();
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(prefs::GetInt("LevelManager", -1), c.indexAfterWin);
    EXPECT_EQ(prefs::GetInt("LevelCounter", -1), c.counterAfterWin);
    if (c.shown != c.storedIndex) {
        EXPECT_EQ(cap.Count(LogLevel::Warning, "Stored level index"), 1);
    }
}

// The last row shows root 0 without the tutorial, so the shown root alone does not decide
// isTutorial.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressCases,
    ::testing::Values(Progress{5, 4, 9, 4, false, 1, 10},   // the last root wraps to 1, not 0
                      Progress{5, 0, 1, 0, true, 1, 2},     // winning the tutorial
                      Progress{5, 2, 7, 2, false, 3, 8},    // number 7 won stores 8
                      Progress{3, 7, 12, 1, false, 8, 13},  // an index from a longer level list shows root 1
                      Progress{1, 3, 4, 0, false, 4, 5}));  // only one root: root 0

TEST_F(GameFlow, LosingStoresNothingAndTheRetryIsTheSameLevel) {
    prefs::SetInt("LevelManager", 0);
    prefs::SetInt("LevelCounter", 1);
    ASSERT_TRUE(Load(LevelsScene(3)));
    gm()->OnLevelFail();
    gm()->OnRestartGame();
    // The restart takes effect during this frame; the count of 2 below is the first load plus this
    // one.
    w->Frames(1);
    EXPECT_EQ(prefs::GetInt("LevelManager", -1), 0);
    EXPECT_EQ(prefs::GetInt("LevelCounter", -1), 1);
    EXPECT_EQ(ActiveLevel(), 0);
    EXPECT_TRUE(gm()->isTutorial) << "a fresh manager after the reload";
    EXPECT_EQ((*w)->SceneLoadCount(), 2);
}

TEST_F(GameFlow, FirstFrameRecoloursTheSharedMaterialsThroughTheirOwnProperties) {
    prefs::SetInt("LevelManager", 1);
    prefs::SetInt("LevelCounter", 2);
    ASSERT_TRUE(Load(LevelsScene(3)));
    w->Frames(1);
    EXPECT_EQ(gm()->planeColor->GetColor("_BaseColor"), (Color{0.2f, 0, 0, 1}));
    EXPECT_EQ(gm()->thinWallColor->GetColor("_Color"), (Color{0, 0.5f, 0, 1}));
    // The count comes first so that _BaseColor is read only if present; it may exist, but not with
    // the colour meant for _Color.
    EXPECT_FALSE(gm()->thinWallColor->colors.count("_BaseColor") && gm()->thinWallColor->GetColor("_BaseColor") == Color(0, 0.5f, 0, 1));
    EXPECT_EQ(gm()->thickWallColor->GetColor("_BaseColor"), (Color{0, 0, 0.5f, 1}));
}

namespace {
const char* kGuardAndPlayer = R"(
  {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30],
   "components": [{"type": "BoxCollider"}]},
  {"name": "Guard", "position": [5, 0, 5], "components": [
    {"type": "NavMeshAgent", "speed": 3}, {"type": "Animator", "controller": "character"},
    {"type": "Guard", "hitDistance": 1, "emoji": [{"ref": "./Angry", "component": "ParticleSystem"}]}],
   "children": [{"name": "Angry", "components": [{"type": "ParticleSystem", "burstCount": 1}]}]}
)";
// The leading comma means this text is valid JSON only after another object in a list.
const char* kPlayer = R"(,
  {"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
    {"type": "Rigidbody", "freezeRotation": true}, {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Animator", "controller": "prankster"},
    {"type": "Player", "walkSpeed": 4, "runSpeed": 7}]}
)";
}  // namespace

TEST_F(GameFlow, TheAlarmFreezesTheGuardsThenSetsThemRunningHalfASecondLater) {
    std::string level = kGuardAndPlayer;
    // The edit below replaces zero characters, so it only inserts: the component holding
    // LevelManager is split into a NavMeshSurface object followed by the LevelManager one. Only
    // the first match changes, which leaves the other root without a mesh.
    std::string scene = LevelsScene(2, kPlayer, level);
    // The level root also needs its navigation mesh.
    scene.replace(scene.find(R"("type": "LevelManager")"), 0, R"("type": "NavMeshSurface"}, {)");
    ASSERT_TRUE(Load(scene)) << w->world->LastLoadErrors()[0];
    w->Frames(3);
    ASSERT_EQ(gm()->_Guards.size(), 1u);
    Guard* guard = gm()->_Guards[0].Get();
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    // Set by hand so that the later false can only come from the alarm.
    player->stopMove = true;
    auto* angry = guard->emoji[0].Get();
    // A baseline, so the check holds even if the effect has played before.
    int plays = angry->playCount();
    gm()->ChasePlayer();
    EXPECT_FALSE(guard->_NavMeshAgent->enabled());
    EXPECT_EQ(angry->playCount(), plays + 1);
    EXPECT_FALSE(player->stopMove) << "the player is free to run at once";
    EXPECT_EQ(player->_AnimStat, 1);
    EXPECT_FLOAT_EQ(player->speed, player->runSpeed);
    // The two steps bracket the half second: still waiting at 0.45 s, chasing by 0.55 s.
    w->Seconds(0.45);
    EXPECT_FALSE(guard->isChasingPlayer);
    w->Seconds(0.1);
    EXPECT_TRUE(guard->isChasingPlayer);
    EXPECT_TRUE(guard->_NavMeshAgent->enabled());
    gm()->LoosePlayer();
    EXPECT_FALSE(guard->isChasingPlayer);
    EXPECT_FALSE(guard->_NavMeshAgent->enabled());
    EXPECT_FLOAT_EQ(guard->_NavMeshAgent->speed, 0);
}

TEST_F(GameFlow, AlarmWithoutGuardsStillFreesThePlayerAndAngryGuardWithNoneDoesNothing) {
    ASSERT_TRUE(Load(LevelsScene(2, kPlayer)));
    w->Frames(1);
    gm()->AngryGuard();
    gm()->ChasePlayer();
    EXPECT_EQ(Player::Instance()->_AnimStat, 1);
    // Runs past the half-second delay, so the postponed part of the alarm also happens with no
    // guards.
    w->Seconds(1);
}
